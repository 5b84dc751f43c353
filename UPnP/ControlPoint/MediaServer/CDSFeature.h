#ifndef UPNP_CONTROLPOINT_MEDIASERVER_CDSFEATURE_H
#define UPNP_CONTROLPOINT_MEDIASERVER_CDSFEATURE_H

#include <cstdint>

#include "platform/zo/zoArray.h"
#include "platform/zo/zoCSVStringList.h"
#include "platform/zo/zoCString.h"
#include "platform/zoLog/zoExport.h"

// One Feature element of a ContentDirectory FeatureList: its name, version
// and inner XML. The kinds read that XML into lists when it is set.
class ONDEX_API CDSFeature {
public:
    // A feature of the class that the name selects; a plain CDSFeature for
    // names it does not know. Never fails; the caller owns the result.
    static CDSFeature* NewCDSFeature(const zoCString& aName, unsigned long aVersion);

    CDSFeature(const zoCString& aName, unsigned long aVersion);
    virtual ~CDSFeature();
    CDSFeature(const CDSFeature&) = delete;
    CDSFeature& operator=(const CDSFeature&) = delete;

    // Stores the content (replacing the earlier one) and reads it at once.
    void SetXMLContent(const zoCString& aXML);

    const zoCString& GetName() const { return mName; }
    unsigned long GetVersion() const { return mVersion; }
    const zoCString& GetXMLContent() const { return mXMLContent; }

    zoCString mName;
    uint32_t mVersion;
    zoCString mXMLContent;

protected:
    // Reads the stored content into the kind's fields; never clears what an
    // earlier call stored. The base reads nothing.
    virtual void ParseXML();
};

// EPG, TUNER, BOOKMARK and DLNA.ORG_SRS_CONTENT: an "objectIDs" element
// holding a comma-separated list in which '\' escapes the next character.
class ONDEX_API CDSObjectIDsFeature : public CDSFeature {
public:
    CDSObjectIDsFeature(const zoCString& aName, unsigned long aVersion);
    ~CDSObjectIDsFeature() override;

    const zoCString& GetObjectIDs() const { return mObjectIDs; }
    const zoCSVStringList& GetObjectIDList() const { return mObjectIDList; }

    zoCString mObjectIDs;
    zoCSVStringList mObjectIDList;

protected:
    void ParseXML() override;
};

class ONDEX_API CDSEPGFeature : public CDSObjectIDsFeature {
public:
    CDSEPGFeature(const zoCString& aName, unsigned long aVersion) : CDSObjectIDsFeature(aName, aVersion) {}
};

class ONDEX_API CDSTunerFeature : public CDSObjectIDsFeature {
public:
    CDSTunerFeature(const zoCString& aName, unsigned long aVersion) : CDSObjectIDsFeature(aName, aVersion) {}
};

class ONDEX_API CDSBookmarkFeature : public CDSObjectIDsFeature {
public:
    CDSBookmarkFeature(const zoCString& aName, unsigned long aVersion) : CDSObjectIDsFeature(aName, aVersion) {}
};

class ONDEX_API CDSSRSContentFeature : public CDSObjectIDsFeature {
public:
    CDSSRSContentFeature(const zoCString& aName, unsigned long aVersion) : CDSObjectIDsFeature(aName, aVersion) {}
};

// FFQ: "objectID" elements, each a "level" attribute and an object ID text.
class ONDEX_API CDSFFQFeature : public CDSFeature {
public:
    CDSFFQFeature(const zoCString& aName, unsigned long aVersion);
    ~CDSFFQFeature() override;

    uint32_t GetCount() const { return zoArray_GetCount(mLevels); }
    // False (outputs untouched) when anIndex is past the last pair.
    bool Fetch(unsigned int anIndex, zoCString& aLevel, zoCString& anObjectID);

    zoArray_t* mLevels;
    zoArray_t* mObjectIDs;

protected:
    void ParseXML() override;
};

// FOREIGN_METADATA: "type" elements with an "id" and a "provider" attribute.
class ONDEX_API CDSForeignMetaDataFeature : public CDSFeature {
public:
    CDSForeignMetaDataFeature(const zoCString& aName, unsigned long aVersion);
    ~CDSForeignMetaDataFeature() override;

    uint32_t GetCount() const { return zoArray_GetCount(mIds); }
    bool GetAt(unsigned int anIndex, zoCString& anId, zoCString& aProvider);

    zoArray_t* mIds;
    zoArray_t* mProviders;

protected:
    void ParseXML() override;
};

#endif
