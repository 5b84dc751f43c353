#include "UPnP/ControlPoint/Stack/GenericCP_Internal.h"

#include "platform/ILib/ILibStringParsers.h"
#include "platform/ILib/ILibUri.h"
#include "platform/ILib/ILibXML.h"
#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

const char* const kDLNADeviceNamespace = "urn:schemas-dlna-org:device-1-0";

char* Format(const char* aFormat, const char* aA, unsigned aPort, const char* aB)
{
    int length = snprintf(nullptr, 0, aFormat, aA, aPort, aB);
    char* text = static_cast<char*>(zoMalloc((size_t)length + 1));
    snprintf(text, (size_t)length + 1, aFormat, aA, aPort, aB);
    return text;
}

char* Concat(const char* aA, const char* aB, size_t aBLength)
{
    size_t aLength = strlen(aA);
    char* text = static_cast<char*>(zoMalloc(aLength + aBLength + 1));
    memcpy(text, aA, aLength);
    memcpy(text + aLength, aB, aBLength);
    text[aLength + aBLength] = '\0';
    return text;
}

bool NameIs(ILibXMLNode* aNode, const char* aName)
{
    return ILibXMLNode_Is(aNode, aName) == 0;
}

// The element's prefix is aPrefix, or its namespace is aNamespace.
bool InNamespace(ILibXMLNode* aNode, const char* aPrefix, const char* aNamespace)
{
    size_t prefixLength = strlen(aPrefix);
    if (aNode->NSTag != nullptr && (size_t)aNode->NSLength == prefixLength &&
        memcmp(aNode->NSTag, aPrefix, prefixLength) == 0)
        return true;
    if (aNamespace == nullptr)
        return false;
    int length = 0;
    const char* uri = ILibXML_LookupNamespace(aNode, aNode->NSTag, aNode->NSLength, &length);
    return uri != nullptr && (size_t)length == strlen(aNamespace) && memcmp(uri, aNamespace, (size_t)length) == 0;
}

// "MaxVersion" attribute (name without regard to case), 1 when absent or bad.
uint32_t ReadMaxVersion(ILibXMLNode* aNode)
{
    uint32_t version = 1;
    ILibXMLAttribute* attributes = ILibGetXMLAttributes(aNode);
    for (ILibXMLAttribute* a = attributes; a != nullptr; a = a->Next) {
        if (a->NameLength == 10 && strncasecmp(a->Name, "MaxVersion", 10) == 0) {
            uint32_t value = 0;
            if (zoConvert_strntouint32(a->Value, (size_t)a->ValueLength, &value) == 0)
                version = value;
            break;
        }
    }
    ILibDestructXMLAttributeList(attributes);
    return version;
}

// UDN text of the element without a leading "uuid:"; new text or null.
char* ReadUDN(ILibXMLNode* aNode)
{
    char* text = ILibXMLNode_GetString(aNode, 0, nullptr);
    if (text != nullptr && strncmp(text, "uuid:", 5) == 0)
        memmove(text, text + 5, strlen(text + 5) + 1);
    return text;
}

char* DeviceUDNOf(ILibXMLNode* aDeviceNode)
{
    char* udn = nullptr;
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(aDeviceNode); child != nullptr; child = child->Peer)
        if (NameIs(child, "UDN")) {
            zoFree(udn);
            udn = ReadUDN(child);
            break;
        }
    return udn;
}

void PutDefaultTexts(UPnPDevice* aDevice)
{
    char** texts[] = {&aDevice->mDLNACapabilities, &aDevice->mDLNADocuments, &aDevice->mDeviceType,
                      &aDevice->mPresentationURL,  &aDevice->mFriendlyName,  &aDevice->mManufacturer,
                      &aDevice->mManufacturerURL,  &aDevice->mSerialNumber,  &aDevice->mUPC,
                      &aDevice->mModelName,        &aDevice->mModelDescription, &aDevice->mModelNumber,
                      &aDevice->mModelURL,         &aDevice->mServerText};
    for (char** text : texts)
        if (*text == nullptr)
            *text = zoStrdup("");
}

char* PresentationURL(const char* aBaseURL, const char* aText)
{
    if (strstr(aText, "://") != nullptr)
        return zoStrdup(aText);
    if (aText[0] == '/')
        return GenericCP_MakeAbsoluteURL(aBaseURL, aText, (int)strlen(aText));
    return Concat(aBaseURL, aText, strlen(aText));
}

// What one device element may list: a hostile description cannot make the
// engine hold (and fetch the SCPDs of) thousands of services.
const int kMaxServicesPerDevice = 64;
const int kMaxEmbeddedDevices = 64;

// True when the service was added to the device.
bool ReadService(UPnPDevice* aDevice, ILibXMLNode* aServiceNode, const char* aBaseURL)
{
    bool added = false;
    uint32_t maxVersion = ReadMaxVersion(aServiceNode);
    char* type = nullptr;
    char* id = nullptr;
    char* scpd = nullptr;
    char* control = nullptr;
    char* event = nullptr;
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(aServiceNode); child != nullptr; child = child->Peer) {
        if (NameIs(child, "serviceType"))
            type = ILibXMLNode_GetString(child, 0, type);
        else if (NameIs(child, "serviceId"))
            id = ILibXMLNode_GetString(child, 0, id);
        else if (NameIs(child, "SCPDURL"))
            scpd = ILibXMLNode_GetString(child, 0, scpd);
        else if (NameIs(child, "controlURL"))
            control = ILibXMLNode_GetString(child, 0, control);
        else if (NameIs(child, "eventSubURL"))
            event = ILibXMLNode_GetString(child, 0, event);
    }
    if (type == nullptr || *type == '\0' || scpd == nullptr || control == nullptr || event == nullptr) {
        // An incomplete service is skipped; the rest of the device is read.
        zoLog(kzoLog_Error, kGenericCP_LogModule, "Failed processing device theNode, we are in trouble\n");
    } else {
        UPnPService* service = static_cast<UPnPService*>(zoMallocZeroed(sizeof(UPnPService)));
        service->mServiceID = id != nullptr ? id : zoStrdup("");
        id = nullptr;
        service->mDevice = aDevice;
        service->mMaxVersion = maxVersion;
        service->mControlURL = GenericCP_MakeAbsoluteURL(aBaseURL, control, (int)strlen(control));
        service->mEventURL = GenericCP_MakeAbsoluteURL(aBaseURL, event, (int)strlen(event));
        service->mSCPDURL = GenericCP_MakeAbsoluteURL(aBaseURL, scpd, (int)strlen(scpd));
        service->mServiceType = zoStrdup(type);
        const char* colon = strrchr(type, ':');
        service->mServiceTypeNoVersion =
            GenericCP_CopyString(type, colon != nullptr ? (int)(colon - type) : (int)strlen(type));
        service->mNext = aDevice->mFirstService;
        aDevice->mFirstService = service;
        zoLog(kzoLog_Debug, kGenericCP_LogModule,
              "ServiceType: '%s', SCPDURL: '%s', EventURL: '%s', ControlURL: '%s'\n", type, scpd, event, control);
        added = true;
    }
    zoFree(type);
    zoFree(id);
    zoFree(scpd);
    zoFree(control);
    zoFree(event);
    return added;
}

void ReadDeviceElement(UPnPDevice* aDevice, ILibXMLNode* aDeviceNode, const char* aBaseURL)
{
    int services = 0;
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(aDeviceNode); child != nullptr; child = child->Peer) {
        if (NameIs(child, "X_DLNACAP") && InNamespace(child, "dlna", kDLNADeviceNamespace)) {
            aDevice->mDLNACapabilities = ILibXMLNode_GetString(child, 1, aDevice->mDLNACapabilities);
        } else if (NameIs(child, "X_DLNADOC") && InNamespace(child, "dlna", kDLNADeviceNamespace)) {
            aDevice->mDLNADocuments = GenericCP_JoinXMLString(child, 1, aDevice->mDLNADocuments);
        } else if (NameIs(child, "X_MaxBGMCount") && InNamespace(child, "av", nullptr)) {
            aDevice->mMaxBGMCount = ILibXMLNode_GetUInt32(child, 0);
        } else if (NameIs(child, "deviceType")) {
            aDevice->mDeviceType = ILibXMLNode_GetString(child, 0, aDevice->mDeviceType);
        } else if (NameIs(child, "presentationURL")) {
            char* text = ILibXMLNode_GetString(child, 0, nullptr);
            zoFree(aDevice->mPresentationURL);
            aDevice->mPresentationURL = PresentationURL(aBaseURL, text);
            zoFree(text);
        } else if (NameIs(child, "friendlyName")) {
            aDevice->mFriendlyName = ILibXMLNode_GetString(child, 1, aDevice->mFriendlyName);
        } else if (NameIs(child, "manufacturer")) {
            aDevice->mManufacturer = ILibXMLNode_GetString(child, 1, aDevice->mManufacturer);
        } else if (NameIs(child, "manufacturerURL")) {
            aDevice->mManufacturerURL = ILibXMLNode_GetString(child, 0, aDevice->mManufacturerURL);
        } else if (NameIs(child, "serialNumber")) {
            aDevice->mSerialNumber = ILibXMLNode_GetString(child, 0, aDevice->mSerialNumber);
        } else if (NameIs(child, "UPC")) {
            aDevice->mUPC = ILibXMLNode_GetString(child, 0, aDevice->mUPC);
        } else if (NameIs(child, "modelName")) {
            aDevice->mModelName = ILibXMLNode_GetString(child, 1, aDevice->mModelName);
        } else if (NameIs(child, "modelDescription")) {
            aDevice->mModelDescription = ILibXMLNode_GetString(child, 1, aDevice->mModelDescription);
        } else if (NameIs(child, "modelNumber")) {
            aDevice->mModelNumber = ILibXMLNode_GetString(child, 1, aDevice->mModelNumber);
        } else if (NameIs(child, "modelURL")) {
            aDevice->mModelURL = ILibXMLNode_GetString(child, 0, aDevice->mModelURL);
        } else if (NameIs(child, "iconList")) {
            GenericCP_ProcessIconList(aDevice, child);
        } else if (NameIs(child, "serviceList")) {
            for (ILibXMLNode* s = ILibXMLNode_FirstChild(child); s != nullptr; s = s->Peer) {
                if (!NameIs(s, "service"))
                    continue;
                if (services >= kMaxServicesPerDevice) {
                    zoLog(kzoLog_Warning, kGenericCP_LogModule,
                          "Device '%s' lists more than %d services: the rest are skipped\n",
                          GenericCP_Text(aDevice->mUDN), kMaxServicesPerDevice);
                    break;
                }
                if (ReadService(aDevice, s, aBaseURL))
                    ++services;
            }
        }
    }
}

// Base URL of the description: URLBase, else the location cut after its last
// "/" before any query. New text ending in "/", or null.
char* BaseURLOf(ILibXMLNode* aRoot, const char* aLocationURL)
{
    for (ILibXMLNode* child = ILibXMLNode_FirstChild(aRoot); child != nullptr; child = child->Peer) {
        if (!NameIs(child, "URLBase"))
            continue;
        char* text = ILibXMLNode_GetString(child, 0, nullptr);
        if (text != nullptr && *text != '\0') {
            size_t length = strlen(text);
            if (text[length - 1] == '/')
                return text;
            char* base = Concat(text, "/", 1);
            zoFree(text);
            return base;
        }
        zoFree(text);
        break;
    }
    char* host = nullptr;
    char* path = nullptr;
    unsigned short port = 0;
    if (ILibParseUri(aLocationURL, &host, &port, &path) != 0)
        return nullptr;
    size_t stretch = strcspn(path, "?");
    size_t cut = 0;
    for (size_t i = 0; i < stretch; ++i)
        if (path[i] == '/')
            cut = i;
    path[cut] = '\0';
    char* base = cut > 0 ? Format("http://%s:%u%s/", host, port, path) : Format("http://%s:%u%s", host, port, "/");
    zoFree(host);
    zoFree(path);
    return base;
}

} // namespace

char* GenericCP_CopyString(const char* aText, int aLength)
{
    if (aLength < 0)
        aLength = 0;
    char* text = static_cast<char*>(zoMalloc((size_t)aLength + 1));
    if (aLength > 0)
        memcpy(text, aText, (size_t)aLength);
    text[aLength] = '\0';
    return text;
}

char* GenericCP_MakeAbsoluteURL(const char* aBaseURL, const char* aReference, int aLength)
{
    if (aLength < 0)
        aLength = 0;
    if (aLength >= 7 && strncmp(aReference, "http://", 7) == 0)
        return GenericCP_CopyString(aReference, aLength);
    if (aLength >= 1 && aReference[0] == '/') {
        char* host = nullptr;
        unsigned short port = 0;
        if (ILibParseUri(aBaseURL, &host, &port, nullptr) == 0) {
            char* reference = GenericCP_CopyString(aReference, aLength);
            char* url = Format("http://%s:%u%s", host, port, reference);
            zoFree(reference);
            zoFree(host);
            return url;
        }
    }
    return Concat(aBaseURL, aReference, (size_t)aLength);
}

char* GenericCP_JoinXMLString(ILibXMLNode* aNode, int aFlag, char* aEarlier)
{
    char* text = ILibXMLNode_GetString(aNode, aFlag, nullptr);
    if (text == nullptr || *text == '\0') {
        zoFree(text);
        return aEarlier != nullptr ? aEarlier : zoStrdup("");
    }
    if (aEarlier == nullptr || *aEarlier == '\0') {
        zoFree(aEarlier);
        return text;
    }
    size_t a = strlen(text);
    size_t b = strlen(aEarlier);
    char* joined = static_cast<char*>(zoMalloc(a + b + 2));
    memcpy(joined, text, a);
    joined[a] = ',';
    memcpy(joined + a + 1, aEarlier, b + 1);
    zoFree(text);
    zoFree(aEarlier);
    return joined;
}

UPnPDevice* GenericCP_ProcessDeviceNode(ILibXMLNode* aDeviceNode, GenericCP_CP* aCP, const char* aBaseURL,
                                        uint32_t aMaxAge, uint32_t aLocalAddress, const char* aServerText,
                                        const char* aUDN)
{
    char* udn = DeviceUDNOf(aDeviceNode);
    if (udn == nullptr || aUDN == nullptr || strcmp(udn, aUDN) != 0) {
        int embedded = 0;
        for (ILibXMLNode* child = ILibXMLNode_FirstChild(aDeviceNode); child != nullptr; child = child->Peer) {
            if (!NameIs(child, "deviceList"))
                continue;
            for (ILibXMLNode* d = ILibXMLNode_FirstChild(child); d != nullptr; d = d->Peer) {
                if (!NameIs(d, "device"))
                    continue;
                if (embedded++ >= kMaxEmbeddedDevices) {
                    zoLog(kzoLog_Warning, kGenericCP_LogModule,
                          "Device '%s' lists more than %d embedded devices: the rest are skipped\n",
                          GenericCP_Text(udn), kMaxEmbeddedDevices);
                    zoFree(udn);
                    return nullptr;
                }
                UPnPDevice* found =
                    GenericCP_ProcessDeviceNode(d, aCP, aBaseURL, aMaxAge, aLocalAddress, aServerText, aUDN);
                if (found != nullptr) {
                    zoFree(udn);
                    return found;
                }
            }
        }
        zoFree(udn);
        return nullptr;
    }
    UPnPDevice* device = static_cast<UPnPDevice*>(zoMallocZeroed(sizeof(UPnPDevice)));
    device->mTableTag = kGenericCP_Tag_Device;
    device->_mMagicNumber = kGenericCP_DeviceMagic;
    device->mServerText = zoStrdup(aServerText);
    device->mMaxVersion = 1;
    device->mCP = aCP;
    device->mMaxAge = aMaxAge;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&aLocalAddress);
    char address[16];
    snprintf(address, sizeof address, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    device->mLocalInterfaceAddress = zoStrdup(address);
    // The UDN that matched names the record, wherever its element stands.
    device->mUDN = udn;
    if (aCP != nullptr)
        GenericCP_DeviceTracker_Register(aCP->mTracker, device);
    device->mMaxVersion = ReadMaxVersion(aDeviceNode);
    ReadDeviceElement(device, aDeviceNode, aBaseURL);
    PutDefaultTexts(device);
    return device;
}

UPnPDevice* GenericCP_ParseDescription(GenericCP_CP* aCP, const char* aBody, int aBodyLength,
                                       const char* aLocationURL, uint32_t aLocalAddress, uint32_t aMaxAge,
                                       const char* aUDN, const char* aServerText)
{
    if (aBody == nullptr || aBodyLength <= 0)
        return nullptr;
    if (aBodyLength > kGenericCP_MaxDocumentSize) {
        zoLog(kzoLog_Warning, kGenericCP_LogModule,
              "Description too large (%d bytes) for device at %s (stopping discover)\n", aBodyLength,
              GenericCP_Text(aLocationURL));
        return nullptr;
    }
    // The reader points into the buffer and texts are cut in place: work on a copy.
    char* buffer = GenericCP_CopyString(aBody, aBodyLength);
    ILibXMLNode* nodes = ILibParseXML(buffer, 0, aBodyLength);
    if (nodes == nullptr || ILibProcessXMLNodeList(nodes) != 0) {
        if (nodes != nullptr)
            zoLog(kzoLog_Warning, kGenericCP_LogModule,
                  "Description of device at %s is not well formed (stopping discover)\n", GenericCP_Text(aLocationURL));
        ILibDestructXMLNodeList(nodes);
        zoFree(buffer);
        return nullptr;
    }
    ILibXML_BuildNamespaceLookupTable(nodes);
    ILibXMLNode* root = nodes;
    UPnPDevice* device = nullptr;
    char* base = BaseURLOf(root, GenericCP_Text(aLocationURL));
    if (base == nullptr) {
        zoLog(kzoLog_Warning, kGenericCP_LogModule, "No usable base URL for device at %s (stopping discover)\n",
              GenericCP_Text(aLocationURL));
    } else {
        zoLog(kzoLog_Debug, kGenericCP_LogModule, "     BaseURL: %s\n", base);
        ILibXMLNode* start = nullptr;
        for (ILibXMLNode* child = ILibXMLNode_FirstChild(root); child != nullptr; child = child->Peer)
            if (NameIs(child, "device")) {
                start = child;
                break;
            }
        if (start == nullptr) {
            zoLog(kzoLog_Warning, kGenericCP_LogModule,
                  "No 'device' entry found in description for device at BaseURL: %s (stopping discover)\n", base);
        } else {
            device = GenericCP_ProcessDeviceNode(start, aCP, base, aMaxAge, aLocalAddress, aServerText, aUDN);
            if (device == nullptr || strcmp(device->mUDN, GenericCP_Text(aUDN)) != 0) {
                zoLog(kzoLog_Warning, kGenericCP_LogModule,
                      "UDN mismatch for device at BaseURL: %s (stopping discover) (UDN1='%s', UDN2='%s')\n", base,
                      device != nullptr ? device->mUDN : "", GenericCP_Text(aUDN));
                if (device != nullptr)
                    GenericCP_DestructDevice(device, 1);
                device = nullptr;
            }
        }
    }
    ILibDestructXMLNodeList(nodes);
    zoFree(buffer);
    zoFree(base);
    if (device != nullptr)
        device->mLocationURL = zoStrdup(GenericCP_Text(aLocationURL));
    return device;
}
