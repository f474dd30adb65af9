#pragma once

// Files a test writes and reads: a directory of its own under /tmp, removed
// with everything the test named in it.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The names in a directory, "." and ".." among them.
inline std::set<std::string> directoryEntries(const std::string& directory)
{
    std::set<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir))
            names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// A configuration file's root with `levels` elements nested in it, never
// closed. The XML parser descends into each by recursion: 40,000 levels
// overflow its stack.
inline std::string deeplyNestedConfiguration(int levels)
{
    std::string text = "<K40_CONFIG>";
    for (int i = 0; i < levels; ++i)
        text += "<a>";
    return text;
}

// Attributes x<first> up to x<end - 1>, which no element of a configuration
// file has, to put in a start tag. The XML parser checks each new attribute
// against all earlier ones: 60,000 of them take it minutes.
inline std::string manyAttributes(int first, int end)
{
    std::string text;
    for (int i = first; i < end; ++i)
        text += " x" + std::to_string(i) + "=\"1\"";
    return text;
}

class TempDirectory {
public:
    TempDirectory()
    {
        char pattern[] = "/tmp/qvts-test-XXXXXX";
        path_ = mkdtemp(pattern) != nullptr ? pattern : "";
    }
    ~TempDirectory()
    {
        for (const std::string& name : names_)
            std::remove(name.c_str());
        if (!path_.empty())
            rmdir(path_.c_str());
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }
    // A file in the directory, removed with it.
    std::string file(const std::string& name)
    {
        names_.push_back(path_ + "/" + name);
        return names_.back();
    }

private:
    std::string path_;
    std::vector<std::string> names_;
};
