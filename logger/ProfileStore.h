// The profile (INI) file functions the settings rest on, with the reading and writing rules of
// the Windows profile API: "[section]" headers, "key=value" lines, names matched whatever their
// letter case and surrounding blanks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// One profile file held in memory: read once, looked up and changed key by key, and written
// back whole, once. Every line the changes do not touch (comments, blank lines, other sections
// and keys) is written back byte for byte.
class ProfileFile {
  public:
    // Reads the file at path; a file that does not exist reads as an empty one. A file that
    // exists but cannot be read (no permission, a folder of that name, a read error) reads as
    // empty too, and is not Readable.
    static ProfileFile Load(const std::string& path);

    bool Readable() const { return error_.empty(); }
    // Why the file could not be read, in the system's words ("Permission denied").
    const std::string& Error() const { return error_; }

    // The value of key in section, or nothing when the section or the key does not exist. The
    // value loses its surrounding blanks and one pair of enclosing quotation marks (" or '),
    // and is cut to maxChars characters. The first matching section and, inside it, the first
    // matching key count.
    std::optional<std::string> Find(std::string_view section, std::string_view key,
                                    std::size_t maxChars = 254) const;

    // Sets key=value in section, creating the section and the key as needed, as one
    // WritePrivateProfileString would. Line breaks inside value become blanks, so that a value
    // cannot add lines of its own.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The whole file as it stands.
    std::string Text() const;

    // Writes Text() in place of the file atomically: a temporary file in the same folder
    // (path + ".XXXXXX"), written and flushed to the disk, then renamed over the old one, so
    // that the file is always either the old or the new one. Returns false when it cannot be
    // written (errno then says why: ENOSPC for a full disk); the old file then stays as it was. A
    // file that was not Readable is never written: its other sections and keys would be lost. When
    // the path is a symbolic link, the file it leads to is replaced (the temporary file lies beside
    // that one) and the link stays.
    bool Save() const;

    // Removes what saves killed while they wrote have left beside the file (or the file a
    // symbolic link of that path leads to): the temporary files of Save, path + "." + six
    // letters and digits, that no save under way holds.
    static void RemoveStaleTemporaries(const std::string& path);

  private:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}

    std::string path_;
    std::vector<std::string> lines_;  // each with its line break (the last may have none)
    std::string error_;
};

class ProfileStore {
  public:
    // ProfileFile::Find on the file at path; nothing when the file does not exist either.
    static std::optional<std::string> Find(const std::string& path, std::string_view section,
                                           std::string_view key, std::size_t maxChars = 254);

    // GetPrivateProfileString with the default "" and a buffer of bufferSize characters: the
    // value, or the empty text; at most bufferSize - 1 characters.
    static std::string Read(const std::string& path, std::string_view section, std::string_view key,
                            std::size_t bufferSize = 255);

    // WritePrivateProfileString: reads the file, sets one key (ProfileFile::Set) and saves it
    // (ProfileFile::Save). Returns false when the file cannot be read or written.
    static bool Write(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view value);
};

// The folder part of a path ("." for a bare name, "/" for a file in the root).
std::string_view FolderOf(std::string_view path);

}  // namespace tessaro
