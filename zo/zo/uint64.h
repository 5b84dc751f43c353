#ifndef ZO_ZO_UINT64_H
#define ZO_ZO_UINT64_H

#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoAssert.h"

#include <cstdint>

// Unsigned 64-bit value as two 32-bit words; for zouint64::Init and the
// zoULongLong_* readers.
struct zoULongLong {
    uint32_t mLow;
    uint32_t mHigh;
};

// Reads the first aLength bytes of aText as an unsigned decimal number (all
// of them digits, at least one); false, leaving aValue unchanged, when they
// are not or the number exceeds 64 bits.
bool zoULongLong_SetFromNString(zoULongLong* aValue, const char* aText, unsigned aLength);
// The same for a whole zero-terminated text.
bool zoULongLong_SetFromString(zoULongLong* aValue, const char* aText);
uint64_t zoULongLong_GetValue(const zoULongLong* aValue);

// Unsigned 64-bit size or position: the low word, then the high word.
// Arithmetic wraps modulo 2^64; operands of type long are sign-extended;
// comparisons are unsigned. A negative int operand stops the process.
class zouint64 {
public:
    constexpr zouint64() : mLow(0), mHigh(0) {}
    zouint64(int aValue)
    {
        zoAssertText(aValue >= 0, "aValue >= 0", "zo/zo/uint64", 42);
        Set((uint64_t)(int64_t)aValue);
    }
    zouint64(unsigned aValue) : mLow(aValue), mHigh(0) {}
    zouint64(long aValue) { Set((uint64_t)(int64_t)aValue); }
    zouint64(unsigned long aValue) { Set((uint64_t)aValue); }
    constexpr zouint64(long long aValue) : mLow((uint32_t)(uint64_t)aValue), mHigh((uint32_t)((uint64_t)aValue >> 32)) {}
    constexpr zouint64(unsigned long long aValue) : mLow((uint32_t)aValue), mHigh((uint32_t)(aValue >> 32)) {}
    constexpr zouint64(const zouint64& aValue) = default;

    zouint64& operator=(const zouint64& aValue) = default;
    zouint64& operator=(int aValue)
    {
        zoAssertText(aValue >= 0, "aValue >= 0", "zo/zo/uint64", 106);
        Set((uint64_t)(int64_t)aValue);
        return *this;
    }
    zouint64& operator=(const zoULongLong& aValue)
    {
        Init(aValue);
        return *this;
    }
    void Init(const zoULongLong& aValue)
    {
        mLow = aValue.mLow;
        mHigh = aValue.mHigh;
    }

    constexpr uint64_t GetValue() const { return ((uint64_t)mHigh << 32) | mLow; }
    constexpr uint32_t GetLow() const { return mLow; }
    constexpr uint32_t GetHigh() const { return mHigh; }

    zouint64 operator+(const zouint64& b) const { return zouint64((unsigned long long)(GetValue() + b.GetValue())); }
    zouint64 operator-(const zouint64& b) const { return zouint64((unsigned long long)(GetValue() - b.GetValue())); }
    zouint64 operator+(long b) const { return zouint64((unsigned long long)(GetValue() + (uint64_t)(int64_t)b)); }
    zouint64 operator-(long b) const { return zouint64((unsigned long long)(GetValue() - (uint64_t)(int64_t)b)); }
    zouint64 operator*(long b) const { return zouint64((unsigned long long)(GetValue() * (uint64_t)(int64_t)b)); }
    // The divisor must not be 0.
    zouint64 operator/(long b) const { return zouint64((unsigned long long)(GetValue() / (uint64_t)(int64_t)b)); }
    zouint64 operator%(long b) const { return zouint64((unsigned long long)(GetValue() % (uint64_t)(int64_t)b)); }
    zouint64& operator+=(const zouint64& b) { return *this = *this + b; }
    zouint64& operator-=(const zouint64& b) { return *this = *this - b; }
    zouint64& operator+=(long b) { return *this = *this + b; }
    zouint64& operator-=(long b) { return *this = *this - b; }

    bool operator==(const zouint64& b) const { return GetValue() == b.GetValue(); }
    bool operator!=(const zouint64& b) const { return GetValue() != b.GetValue(); }
    bool operator<(const zouint64& b) const { return GetValue() < b.GetValue(); }
    bool operator<=(const zouint64& b) const { return GetValue() <= b.GetValue(); }
    bool operator>(const zouint64& b) const { return GetValue() > b.GetValue(); }
    bool operator>=(const zouint64& b) const { return GetValue() >= b.GetValue(); }
    bool operator!=(unsigned long b) const { return GetValue() != (uint64_t)b; }
    bool operator>(unsigned long b) const { return GetValue() > (uint64_t)b; }
    bool operator>=(unsigned long b) const { return GetValue() >= (uint64_t)b; }
    bool operator==(int b) const
    {
        zoAssertText(b >= 0, "aValue >= 0", "zo/zo/uint64", 201);
        return mHigh == 0 && mLow == (uint32_t)b;
    }
    // Exact matches for the other integer types, so that none narrows to int.
    bool operator==(unsigned b) const { return GetValue() == (uint64_t)b; }
    bool operator==(long b) const { return GetValue() == (uint64_t)(int64_t)b; }
    bool operator==(unsigned long b) const { return GetValue() == (uint64_t)b; }
    bool operator==(long long b) const { return GetValue() == (uint64_t)b; }
    bool operator==(unsigned long long b) const { return GetValue() == (uint64_t)b; }

    // Decimal text of the value.
    zoCString ToCString() const;
    // The low 32 bits.
    uint32_t ToUInt32() const { return mLow; }
    // The value as a signed file offset (the bits unchanged).
    int64_t ToFileOffset() const { return (int64_t)GetValue(); }
    // An unsigned decimal text (surrounding blanks allowed); aDefault when
    // the text is null, empty, not a number or beyond 64 bits.
    static zouint64 FromString(const char* aText, const zouint64& aDefault);

private:
    void Set(uint64_t v)
    {
        mLow = (uint32_t)v;
        mHigh = (uint32_t)(v >> 32);
    }

    uint32_t mLow;
    uint32_t mHigh;
};

// The largest value: a length that is not given, an open end of a range.
constexpr zouint64 kzouint64_Max((unsigned long long)0xFFFFFFFFFFFFFFFFull);

#endif
