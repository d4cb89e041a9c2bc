/*
 * Keeps firmware variables as one file each, named after the variable and its GUID, holding four
 * attribute bytes followed by the data. Read, Write and Remove build their path through
 * VariableFileName, so a name it refuses throws before the disk is touched. Decoding and encoding
 * mirror each other and must change together.
 */
#include "board/core/efivars.h"

#include "platform/atomic_file.h"
#include "platform/error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qmon::board {

std::string GuidText(const Guid& g) {
    char buffer[40];
    // The first three GUID fields are stored lowest byte first, so their bytes are printed in
    // reverse: 78 56 34 12 becomes 12345678. The last eight bytes keep their order. The text takes
    // 36 characters and a terminator, which fits the buffer.
    std::snprintf(buffer, sizeof buffer,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13],
                  g[14], g[15]);
    return buffer;
}

std::string VariableFileName(const std::string& name, const Guid& guid) {
    if (name.empty() || name.size() > kMaxVariableNameUnits) {
        throw Error(error_kind::kInvalidParameter, "a variable name must have 1.." +
                                                       std::to_string(kMaxVariableNameUnits) +
                                                       " characters");
    }
    // Reading the bytes as unsigned keeps those from 0x80 up out of the control-character test, so
    // UTF-8 names pass. A slash would make the path point into another directory.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/') {
            throw Error(error_kind::kInvalidParameter,
                        "variable name holds a character a file name "
                        "cannot have");
        }
    }
    if (name == "." || name == "..") {
        throw Error(error_kind::kInvalidParameter, "invalid variable name '" + name + "'");
    }
    return name + "-" + GuidText(guid);
}

Variable DecodeVariableFile(const std::string& bytes, const std::string& what) {
    if (bytes.size() < 4) {
        throw Error(error_kind::kBoardFile, what + ": truncated variable (" +
                                                std::to_string(bytes.size()) +
                                                " bytes, the attributes alone take 4)");
    }
    // The subtraction cannot wrap, because sizes below 4 were refused above.
    if (bytes.size() - 4 > kMaxVariableSize) {
        throw Error(error_kind::kBoardFile,
                    what + ": variable larger than " + std::to_string(kMaxVariableSize) + " bytes");
    }
    Variable v;
    for (int i = 0; i < 4; ++i) {
        // Attributes are stored lowest byte first: 07 00 00 00 gives 7. The cast to unsigned char
        // stops a byte such as 0x80 from being sign-extended over the higher bits.
        v.attributes |= static_cast<std::uint32_t>(
                            static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]))
                        << (8 * i);
    }
    if (v.attributes == 0) {
        throw Error(error_kind::kBoardFile, what + ": variable with no attributes");
    }
    // A file of exactly four bytes gives a variable with empty data, which is valid.
    v.data.assign(bytes.begin() + 4, bytes.end());
    return v;
}

std::string EncodeVariableFile(const Variable& variable) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[static_cast<std::size_t>(i)] =
            static_cast<char>((variable.attributes >> (8 * i)) & 0xFF);
    }
    out.append(variable.data.begin(), variable.data.end());
    return out;
}

std::optional<Variable> VariableStore::Read(const std::string& name, const Guid& guid) const {
    const std::string path = dir_ + "/" + VariableFileName(name, guid);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only a missing file counts as an absent variable. Other failures, such as denied access,
        // throw, so a caller cannot mistake them for absence.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw Error(error_kind::kBoardFile,
                    "cannot read variable " + path + ": " + std::strerror(errno));
    }
    // Checking the size first avoids loading a huge file; the extra 4 allows for the attributes.
    // Directories and other special files are refused as well.
    if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxVariableSize + 4) {
        throw Error(error_kind::kBoardFile, path + ": not a variable file");
    }
    return DecodeVariableFile(platform::ReadWholeFile(path), path);
}

void VariableStore::Write(const std::string& name, const Guid& guid,
                          const Variable& variable) const {
    // Checked before the directory is created, so an oversized variable leaves the disk unchanged.
    if (variable.data.size() > kMaxVariableSize) {
        throw Error(error_kind::kInvalidParameter,
                    "variable larger than " + std::to_string(kMaxVariableSize) + " bytes");
    }
    ::mkdir(dir_.c_str(), 0755);
    platform::WriteFileAtomically(dir_ + "/" + VariableFileName(name, guid),
                                  EncodeVariableFile(variable));
}

bool VariableStore::Remove(const std::string& name, const Guid& guid) const {
    const std::string path = dir_ + "/" + VariableFileName(name, guid);
    // False covers every failed removal, including a variable that was not there.
    return ::unlink(path.c_str()) == 0;
}

std::vector<std::string> VariableStore::List() const {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir_.c_str());
    // A directory that cannot be opened, for example because it does not exist yet, gives an empty
    // list and no error.
    if (d == nullptr) {
        return names;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        // The entries returned are whole file names, GUID included. Names containing ".tmp." are
        // left out.
        if (n != "." && n != ".." && n.find(".tmp.") == std::string::npos) {
            names.push_back(n);
        }
    }
    ::closedir(d);
    // The order of readdir is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qmon::board
