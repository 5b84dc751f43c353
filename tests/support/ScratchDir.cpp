/*
 * Makes a uniquely named directory through mkdtemp, joins, writes and reads files, and deletes the
 * whole tree in the destructor.
 */
#include "support/ScratchDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

ScratchDir::ScratchDir()
{
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/ondex-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp rewrites the six X characters in place, so it needs a writable buffer that ends in
    // NUL; a std::string copy of the result becomes mPath.
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    mPath = name.data();
}

ScratchDir::~ScratchDir()
{
    // Passing an error_code selects the overload that reports failure without throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::string ScratchDir::File(const std::string& aName) const
{
    return mPath + "/" + aName;
}

std::string ScratchDir::Write(const std::string& aName, const std::string& aContent) const
{
    std::string path = File(aName);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << aContent;
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

std::string ScratchDir::Read(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
