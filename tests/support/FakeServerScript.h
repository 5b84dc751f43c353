#ifndef TESTS_SUPPORT_FAKESERVERSCRIPT_H
#define TESTS_SUPPORT_FAKESERVERSCRIPT_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/FakeDevice.h"
#include "support/ServerStack.h"

// A scripted media server: description files and per-action SOAP answers
// (JSON answer objects of fakedevice.py), overridable per test.
struct FakeServerScript {
    std::string mRoot = "minidlna/rootDesc.xml";
    std::string mContentDirectory = "minidlna/ContentDir.xml";
    // "/ctl/ContentDir#Browse" -> JSON list of answers, or one answer object.
    std::map<std::string, std::string> mAnswers;
    std::vector<std::string> mExtraRoutes;

    FakeServerScript();
    std::string Spec() const;
};

// A SOAP answer with these response members (values are raw XML text).
std::string Response(const std::vector<std::pair<std::string, std::string>>& aMembers);
std::string Fault(int aCode);
// A Browse or Search answer; aDIDL is escaped here.
std::string ResultAnswer(const std::string& aDIDL, unsigned aReturned, unsigned aTotal, unsigned anUpdateID = 3);
std::string DIDL(const std::string& anObjects);
std::string Item(const std::string& anID, const std::string& aTitle, const std::string& anElement = "item");
std::string XmlEscape(const std::string& aText);
// Browse and Search answered from generated containers (ID -> item count),
// at most aCap objects a page (0: no cap); see fakedevice.py "content".
std::string ContentAnswer(const std::map<std::string, unsigned>& aContainers, unsigned aCap);

extern const char* const kServerUDN;

#endif
