#ifndef UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKETYPED_H
#define UPNP_CONTROLPOINT_SERVICESTUBS_CPINVOKETYPED_H

// Typed one-line invokers over the engine: CPInvoke_Call<row>(service,
// callback, user, in-values...) checks at compile time that the in-values and
// the callback's out-values have the C++ types of the row's kinds, packs them
// into value slots and hands them to CPInvoke_Send. Only for the stub files.

#include "UPnP/ControlPoint/ServiceStubs/CPInvoke.h"
#include "UPnP/ControlPoint/Stack/GenericCP.h"
#include "platform/ILib/ILibWebClient.h"

#include <cstdint>
#include <utility>

namespace CPInvokeTyped {

// Slot codes: T text, B bytes, U unsigned 32-bit, I signed 32-bit (also
// booleans and Base64 lengths).
template <typename T> struct Code;
template <> struct Code<const char*> { static constexpr char kValue = 'T'; };
template <> struct Code<const unsigned char*> { static constexpr char kValue = 'B'; };
template <> struct Code<uint32_t> { static constexpr char kValue = 'U'; };
template <> struct Code<int32_t> { static constexpr char kValue = 'I'; };

constexpr const char* Slots(CPInvokeKind aKind)
{
    return aKind == kCPInvoke_Text ? "T"
           : aKind == kCPInvoke_U32 ? "U"
           : aKind == kCPInvoke_Base64 ? "BI"
                                       : "I";
}

// True when the codes spell the slots of the arguments, in order.
constexpr bool Matches(const CPInvokeArgument* aArguments, uint32_t aCount, const char* aCodes, uint32_t aCodeCount)
{
    uint32_t at = 0;
    for (uint32_t i = 0; i < aCount; ++i)
        for (const char* s = Slots(aArguments[i].mKind); *s != '\0'; ++s, ++at)
            if (at >= aCodeCount || aCodes[at] != *s)
                return false;
    return at == aCodeCount;
}

inline CPInvokeValue Slot(const char* aText)
{
    CPInvokeValue v;
    v.mText = aText;
    return v;
}
inline CPInvokeValue Slot(const unsigned char* aBytes)
{
    CPInvokeValue v;
    v.mBytes = aBytes;
    return v;
}
inline CPInvokeValue Slot(uint32_t aValue)
{
    CPInvokeValue v;
    v.mU32 = aValue;
    return v;
}
inline CPInvokeValue Slot(int32_t aValue)
{
    CPInvokeValue v;
    v.mI32 = aValue;
    return v;
}

template <typename T> T Get(const CPInvokeValue& aValue);
template <> inline const char* Get<const char*>(const CPInvokeValue& aValue) { return aValue.mText; }
template <> inline const unsigned char* Get<const unsigned char*>(const CPInvokeValue& aValue) { return aValue.mBytes; }
template <> inline uint32_t Get<uint32_t>(const CPInvokeValue& aValue) { return aValue.mU32; }
template <> inline int32_t Get<int32_t>(const CPInvokeValue& aValue) { return aValue.mI32; }

template <typename... Outs, size_t... I>
void Call(CPInvokeCallback aCallback, UPnPService* aService, int aError, void* aUser, const CPInvokeValue* aValues,
          std::index_sequence<I...>)
{
    typedef void (*Typed)(UPnPService*, int, void*, Outs...);
    reinterpret_cast<Typed>(aCallback)(aService, aError, aUser, Get<Outs>(aValues[I])...);
    (void)aValues;
}

template <typename... Outs>
void Dispatch(CPInvokeCallback aCallback, UPnPService* aService, int aError, void* aUser, const CPInvokeValue* aValues)
{
    Call<Outs...>(aCallback, aService, aError, aUser, aValues, std::index_sequence_for<Outs...>{});
}

} // namespace CPInvokeTyped

// One typed invoker: the row's in-kinds must match Ins, its out-kinds the
// callback's trailing parameters.
template <const CPInvokeAction& kAction, typename... Outs, typename... Ins>
void CPInvoke_Call(UPnPService* aService, void (*aCallback)(UPnPService*, int, void*, Outs...), void* aUser,
                   Ins... aIn)
{
    static constexpr char kInCodes[] = {CPInvokeTyped::Code<Ins>::kValue..., '\0'};
    static constexpr char kOutCodes[] = {CPInvokeTyped::Code<Outs>::kValue..., '\0'};
    static_assert(CPInvokeTyped::Matches(kAction.mIn, kAction.mInCount, kInCodes, sizeof...(Ins)),
                  "in-arguments differ from the action's row");
    static_assert(CPInvokeTyped::Matches(kAction.mOut, kAction.mOutCount, kOutCodes, sizeof...(Outs)),
                  "callback differs from the action's out-arguments");
    static_assert(sizeof...(Ins) <= kCPInvoke_MaxValues && sizeof...(Outs) <= kCPInvoke_MaxValues, "too many values");
    const CPInvokeValue in[sizeof...(Ins) + 1] = {CPInvokeTyped::Slot(aIn)..., CPInvokeTyped::Slot(0u)};
    CPInvoke_Send(&kAction, aService, &CPInvokeTyped::Dispatch<Outs...>, reinterpret_cast<CPInvokeCallback>(aCallback),
                  aUser, in);
}

// Defines an exported sink under its own name.
#define CPINVOKE_DEFINE_SINK(aName)                                                                                \
    void aName(ILibWebClient_StateObject aSender, int aInterruptCode, packetheader* aHeader, char* aBody,         \
               int* aBeginPointer, int aEndPointer, int aDone, void* aService, void* aState, int* aPause)         \
    {                                                                                                              \
        CPInvoke_ResponseSink(aSender, aInterruptCode, aHeader, aBody, aBeginPointer, aEndPointer, aDone, aService, \
                              aState, aPause);                                                                     \
    }

#endif
