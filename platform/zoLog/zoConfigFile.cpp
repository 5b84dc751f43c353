/*
 * Reads INI-style files in two layers, a read-only and a read-write copy of the same file name,
 * and answers lookups from the read-write layer first. Opening parses both into ordered lists of
 * sections and keys in memory, and the typed getters go through the text getter and fall back to
 * the caller's default. Changes touch the read-write layer in memory and reach the disk when
 * saved, by way of a temporary file and a rename. A separate lookup finds the two directories from
 * a small path file, using the same reader and parser.
 */
#include "platform/zoLog/zoConfigFile.h"

#include "platform/zoLog/zoConvert.h"
#include "platform/zoLog/zoLog.h"
#include "platform/zoLog/zoMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Limit for one file, 1048576 bytes; a file of exactly this size is still read.
const size_t kMaxFileSize = 1024 * 1024;

// Keys sit in a vector to keep the file order that the key listing promises. A key occurs once per
// section, because Store is the one place that adds them. The section with the empty name holds
// keys written before the first header.
struct Section {
    std::string mName;
    std::vector<std::pair<std::string, std::string>> mKeys;
};

// One layer. An empty path means that there is no file behind it: Load then reads nothing and
// zoConfigFile_Save refuses.
struct Copy {
    std::string mPath;
    std::vector<Section> mSections;
};

// Strips "\r" too, so files with Windows line ends parse the same. A text of nothing but blanks
// gives the empty text.
std::string Trim(const std::string& aText)
{
    size_t begin = aText.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    size_t end = aText.find_last_not_of(" \t\r\n");
    return aText.substr(begin, end - begin + 1);
}

// An empty directory gives an empty path and not the bare name, so a missing directory never turns
// into the current one.
std::string JoinPath(const std::string& aDir, const std::string& aName)
{
    if (aDir.empty())
        return std::string();
    if (aDir.back() == '/')
        return aDir + aName;
    return aDir + "/" + aName;
}

Section* FindSection(Copy& aCopy, const char* aName)
{
    for (Section& section : aCopy.mSections)
        if (section.mName == aName)
            return &section;
    return nullptr;
}

// Compares names exactly, including case. The pointer leads into the vector and is good until keys
// or sections are added.
std::string* FindValue(Copy& aCopy, const char* aSection, const char* aKey)
{
    Section* section = FindSection(aCopy, aSection);
    if (section == nullptr)
        return nullptr;
    for (auto& key : section->mKeys)
        if (key.first == aKey)
            return &key.second;
    return nullptr;
}

// Overwrites an existing key in place: "a=1" followed later by "a=2" leaves one key with value "2"
// at its first position.
void Store(Copy& aCopy, const std::string& aSection, const std::string& aKey, const std::string& aValue)
{
    Section* section = FindSection(aCopy, aSection.c_str());
    if (section == nullptr) {
        aCopy.mSections.push_back(Section{aSection, {}});
        section = &aCopy.mSections.back();
    }
    for (auto& key : section->mKeys) {
        if (key.first == aKey) {
            key.second = aValue;
            return;
        }
    }
    section->mKeys.emplace_back(aKey, aValue);
}

// Splits the text into lines and keeps sections and keys. Comments and blank lines are not stored,
// so zoConfigFile_Save does not write them back. A comment mark counts at the start of a line
// alone: "a=1 ;x" has the value "1 ;x".
void ParseText(Copy& aCopy, const std::string& aText)
{
    std::string section;
    size_t position = 0;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first section or key
    // name.
    if (aText.compare(0, 3, "\xEF\xBB\xBF") == 0)
        position = 3;
    while (position < aText.size()) {
        size_t end = aText.find('\n', position);
        if (end == std::string::npos)
            end = aText.size();
        std::string line = Trim(aText.substr(position, end - position));
        position = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Text behind the "]" is ignored. A header without "]" is skipped and leaves the
            // current section in force for the lines that follow.
            size_t close = line.find(']');
            if (close == std::string::npos) {
                zoLog(kzoLog_Warning, 0, "Config file '%s': ignoring line '%s'\n", aCopy.mPath.c_str(), line.c_str());
                continue;
            }
            section = Trim(line.substr(1, close - 1));
            // A header that appears again continues the section it opened before, so section names
            // stay unique.
            if (FindSection(aCopy, section.c_str()) == nullptr)
                aCopy.mSections.push_back(Section{section, {}});
            continue;
        }
        // The first "=" divides, so "a=b=c" gives key "a" and value "b=c". A line with no "=" or
        // nothing before it is logged and skipped.
        size_t equal = line.find('=');
        std::string key = equal == std::string::npos ? std::string() : Trim(line.substr(0, equal));
        if (key.empty()) {
            zoLog(kzoLog_Warning, 0, "Config file '%s': ignoring line '%s'\n", aCopy.mPath.c_str(), line.c_str());
            continue;
        }
        Store(aCopy, section, key, Trim(line.substr(equal + 1)));
    }
}

// Reads a whole file; false when missing, unreadable or too large.
bool ReadFile(const std::string& aPath, std::string& aText)
{
    int handle = open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct stat info;
    // Checked on the open handle, so the answer belongs to the file that is then read. A directory
    // can be opened for reading and has to be refused here.
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(handle);
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) > kMaxFileSize) {
        zoLog(kzoLog_Error, 0, "Config file '%s' is too large (%lu bytes), ignored\n", aPath.c_str(),
              (unsigned long)info.st_size);
        close(handle);
        return false;
    }
    aText.clear();
    char buffer[4096];
    for (;;) {
        ssize_t count = read(handle, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            close(handle);
            return false;
        }
        if (count == 0)
            break;
        aText.append(buffer, static_cast<size_t>(count));
        // Checked again while reading, because the file may grow after fstat or report a size that
        // does not match its contents. aText then holds a partial text that callers must not use.
        if (aText.size() > kMaxFileSize) {
            close(handle);
            return false;
        }
    }
    close(handle);
    return true;
}

// A missing or unreadable file leaves the layer empty and is no error, so either layer may be
// absent.
void Load(Copy& aCopy)
{
    std::string text;
    if (!aCopy.mPath.empty() && ReadFile(aCopy.mPath, text))
        ParseText(aCopy, text);
}

bool HasLineBreak(const char* aText)
{
    return strchr(aText, '\n') != nullptr || strchr(aText, '\r') != nullptr;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped, and an
// interrupted call is repeated. Zero counts as failure, or the loop might never end.
bool WriteAll(int aHandle, const std::string& aText)
{
    size_t done = 0;
    while (done < aText.size()) {
        ssize_t count = write(aHandle, aText.data() + done, aText.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

// "/x/a.ini" gives "/x", "/a.ini" gives "/" and "a.ini" gives ".", so the result can always be
// opened as a directory name.
std::string DirectoryOf(const std::string& aPath)
{
    size_t slash = aPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return aPath.substr(0, slash);
}

char* Duplicate(const std::string& aText)
{
    return zoStrdup(aText.c_str());
}

} // namespace

// mReadOnly does not change after opening; zoConfigFile_SetString and zoConfigFile_Save work on
// mReadWrite.
struct zoConfigFile {
    Copy mReadOnly;
    Copy mReadWrite;
};

// Returns a record even when neither file exists or a name or directory is null; lookups then give
// their defaults. The caller releases it with zoConfigFile_Close.
zoConfigFile_t* zoConfigFile_Open(const char* aReadOnlyDir, const char* aReadWriteDir, const char* aFileName)
{
    zoConfigFile_t* file = new zoConfigFile;
    std::string name = aFileName != nullptr ? aFileName : "";
    if (!name.empty()) {
        file->mReadOnly.mPath = JoinPath(aReadOnlyDir != nullptr ? aReadOnlyDir : "", name);
        file->mReadWrite.mPath = JoinPath(aReadWriteDir != nullptr ? aReadWriteDir : "", name);
    }
    Load(file->mReadOnly);
    Load(file->mReadWrite);
    return file;
}

void zoConfigFile_Close(zoConfigFile_t* aFile)
{
    delete aFile;
}

const char* zoConfigFile_GetString(zoConfigFile_t* aFile, const char* aSection, const char* aKey,
                                   const char* aDefault)
{
    if (aFile == nullptr || aSection == nullptr || aKey == nullptr)
        return aDefault;
    // A key in the read-write layer hides the read-only one, even with an empty value. The
    // returned text points into the record, so take it as valid until the next
    // zoConfigFile_SetString or zoConfigFile_Close; adding keys can move the strings.
    std::string* value = FindValue(aFile->mReadWrite, aSection, aKey);
    if (value == nullptr)
        value = FindValue(aFile->mReadOnly, aSection, aKey);
    return value != nullptr ? value->c_str() : aDefault;
}

bool zoConfigFile_HasKey(zoConfigFile_t* aFile, const char* aSection, const char* aKey)
{
    // With null as the default, a non-null answer can come from a stored key alone. A key with an
    // empty value therefore counts as present.
    return zoConfigFile_GetString(aFile, aSection, aKey, nullptr) != nullptr;
}

uint32_t zoConfigFile_GetUInt32(zoConfigFile_t* aFile, const char* aSection, const char* aKey, uint32_t aDefault)
{
    uint32_t value = aDefault;
    const char* text = zoConfigFile_GetString(aFile, aSection, aKey, nullptr);
    // Sets the default again on failure, whatever the conversion may have left in value.
    if (text != nullptr && zoConvert_strtouint32(text, &value) != 0)
        value = aDefault;
    return value;
}

int32_t zoConfigFile_GetInt32(zoConfigFile_t* aFile, const char* aSection, const char* aKey, int32_t aDefault)
{
    int32_t value = aDefault;
    const char* text = zoConfigFile_GetString(aFile, aSection, aKey, nullptr);
    if (text != nullptr && zoConvert_strtoint32(text, &value) != 0)
        value = aDefault;
    return value;
}

bool zoConfigFile_OptionIsSet(zoConfigFile_t* aFile, const char* aSection, const char* aKey, bool aDefault)
{
    const char* text = zoConfigFile_GetString(aFile, aSection, aKey, nullptr);
    if (text == nullptr)
        return aDefault;
    static const char* const kSet[] = {"1", "true", "yes", "on"};
    static const char* const kClear[] = {"0", "false", "no", "off"};
    for (const char* word : kSet)
        if (strcasecmp(text, word) == 0)
            return true;
    for (const char* word : kClear)
        if (strcasecmp(text, word) == 0)
            return false;
    // Any other text, such as "maybe" or an empty value, counts as not set and gives the default.
    return aDefault;
}

namespace {

// The section's key names in file order, as GetKeyCount describes.
std::vector<const std::string*> KeyNames(zoConfigFile_t* aFile, const char* aSection, bool aMerged)
{
    // With "a", "b" in the read-only layer and "b", "c" in the read-write one, the merged list is
    // "a", "b", "c", and without merging it is "a", "b". The pointers lead into the record, not
    // into the list.
    std::vector<const std::string*> names;
    if (aFile == nullptr || aSection == nullptr)
        return names;
    Section* readOnly = FindSection(aFile->mReadOnly, aSection);
    if (readOnly != nullptr)
        for (const auto& key : readOnly->mKeys)
            names.push_back(&key.first);
    Section* readWrite = aMerged ? FindSection(aFile->mReadWrite, aSection) : nullptr;
    if (readWrite != nullptr)
        for (const auto& key : readWrite->mKeys)
            if (readOnly == nullptr || FindValue(aFile->mReadOnly, aSection, key.first.c_str()) == nullptr)
                names.push_back(&key.first);
    return names;
}

} // namespace

uint32_t zoConfigFile_GetKeyCount(zoConfigFile_t* aFile, const char* aSection, bool aMerged)
{
    return static_cast<uint32_t>(KeyNames(aFile, aSection, aMerged).size());
}

const char* zoConfigFile_GetKeyName(zoConfigFile_t* aFile, const char* aSection, uint32_t aIndex, bool aMerged)
{
    // The list is built anew on each call, so an index holds as long as no key is added in
    // between. The text returned belongs to the record and outlives this list.
    std::vector<const std::string*> names = KeyNames(aFile, aSection, aMerged);
    return aIndex < names.size() ? names[aIndex]->c_str() : nullptr;
}

int zoConfigFile_SetString(zoConfigFile_t* aFile, const char* aSection, const char* aKey, const char* aValue)
{
    if (aFile == nullptr || aSection == nullptr || aKey == nullptr || aValue == nullptr)
        return -1;
    std::string section = Trim(aSection);
    std::string key = Trim(aKey);
    // Refuses whatever would not read back the same: blanks around a name, an "=" in a key, a "]"
    // in a section, or a first character that marks a comment or header. A line break would start
    // a new line in the file and could smuggle in another key.
    if (key.empty() || key != aKey || section != aSection || strchr(aKey, '=') != nullptr ||
        strchr(aSection, ']') != nullptr || HasLineBreak(aSection) || HasLineBreak(aKey) || HasLineBreak(aValue) ||
        key[0] == ';' || key[0] == '#' || key[0] == '[')
        return -1;
    // The value is trimmed as ParseText would do it, so the text in memory equals the text after
    // saving and loading.
    Store(aFile->mReadWrite, section, key, Trim(aValue));
    return 0;
}

int zoConfigFile_Save(zoConfigFile_t* aFile)
{
    if (aFile == nullptr || aFile->mReadWrite.mPath.empty()) {
        zoLog(kzoLog_Error, 0, "Config file: no read-write directory to save into\n");
        return -1;
    }
    const std::string& path = aFile->mReadWrite.mPath;
    std::string text;
    for (const Section& section : aFile->mReadWrite.mSections) {
        // Keys without a section need no header as long as they come first. If they follow other
        // sections they get "[]", which ParseText reads back as the empty name.
        if (!section.mName.empty() || !text.empty())
            text += "[" + section.mName + "]\n";
        for (const auto& key : section.mKeys)
            text += key.first + "=" + key.second + "\n";
    }
    // The temporary file lies next to the target because rename replaces a file in one step within
    // a single file system. Readers see the old file or the new one, never a part.
    std::string temporary = path + ".XXXXXX";
    // mkostemp writes the chosen name over the X characters, so it needs a writable,
    // zero-terminated buffer.
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int handle = mkostemp(name.data(), O_CLOEXEC);
    if (handle < 0) {
        zoLog(kzoLog_Error, 0, "Config file '%s': cannot create temporary file (%s)\n", path.c_str(), strerror(errno));
        return -1;
    }
    // The contents are synced before the rename, so that after a crash the new name does not stand
    // for data that was never written.
    bool written = fchmod(handle, S_IRUSR | S_IWUSR) == 0 && WriteAll(handle, text) && fsync(handle) == 0;
    // close stands first so that it runs, and releases the handle, even when writing has failed;
    // its own failure counts as well.
    written = close(handle) == 0 && written;
    if (!written || rename(name.data(), path.c_str()) != 0) {
        zoLog(kzoLog_Error, 0, "Config file '%s': cannot save (%s)\n", path.c_str(), strerror(errno));
        unlink(name.data());
        return -1;
    }
    // Syncing the directory makes the rename itself durable. The new file is already in place by
    // now, so a failure here does not change the answer.
    int dir = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

const char* zoConfigFile_GetReadOnlyPath(zoConfigFile_t* aFile)
{
    return aFile != nullptr ? aFile->mReadOnly.mPath.c_str() : "";
}

const char* zoConfigFile_GetReadWritePath(zoConfigFile_t* aFile)
{
    return aFile != nullptr ? aFile->mReadWrite.mPath.c_str() : "";
}

int zoConfigFile_FindConfigPaths(const char* aPathFileName, char** aReadOnlyDir, char** aReadWriteDir)
{
    // Cleared before any check, so a caller that gets -1 finds null and has nothing to free.
    if (aReadOnlyDir != nullptr)
        *aReadOnlyDir = nullptr;
    if (aReadWriteDir != nullptr)
        *aReadWriteDir = nullptr;
    if (aPathFileName == nullptr || aPathFileName[0] == '\0' || aReadOnlyDir == nullptr || aReadWriteDir == nullptr)
        return -1;
    std::vector<std::string> candidates;
    const char* environment = getenv("ONDEX_CONFIG_PATH");
    if (environment != nullptr && environment[0] != '\0') {
        // The variable may name a directory, in which aPathFileName is looked up, or the path file
        // itself.
        struct stat info;
        if (stat(environment, &info) == 0 && S_ISDIR(info.st_mode))
            candidates.push_back(JoinPath(environment, aPathFileName));
        else
            candidates.push_back(environment);
    }
    candidates.push_back(aPathFileName);
    candidates.push_back(JoinPath("/etc/ondex", aPathFileName));
    // The first readable file decides, and later ones are not consulted even if it lacks a key. A
    // missing or empty key gives an empty directory text, with 0 still returned.
    for (const std::string& candidate : candidates) {
        std::string text;
        if (!ReadFile(candidate, text))
            continue;
        Copy copy;
        copy.mPath = candidate;
        ParseText(copy, text);
        // Relative directories count from the file's folder, made absolute
        // so that they survive a later change of the current directory.
        std::string folder = DirectoryOf(candidate);
        // realpath allocates with malloc, hence free and not zoFree. If it fails, the folder stays
        // as written.
        if (char* resolved = realpath(folder.c_str(), nullptr)) {
            folder = resolved;
            free(resolved);
        }
        std::string dirs[2];
        const char* const keys[2] = {"ReadOnly", "ReadWrite"};
        for (int i = 0; i < 2; ++i) {
            std::string* value = FindValue(copy, "ConfigPath", keys[i]);
            if (value == nullptr || value->empty())
                continue;
            // With the file in "/opt/x", the value "ro" gives "/opt/x/ro", while "/etc/ro" is
            // taken as it stands.
            dirs[i] = (*value)[0] == '/' ? *value : JoinPath(folder, *value);
        }
        zoLog(kzoLog_Info, 0, "Configuration paths from '%s': read-only '%s', read-write '%s'\n", candidate.c_str(),
              dirs[0].c_str(), dirs[1].c_str());
        *aReadOnlyDir = Duplicate(dirs[0]);
        *aReadWriteDir = Duplicate(dirs[1]);
        return 0;
    }
    return -1;
}
