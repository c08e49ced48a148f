#pragma once
// Reading files that are regular files only, and the input/output error of record files.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform::fs {

// A file opened for reading only when it is a regular file. The path is looked at first (a
// device may act on being opened), then opened without waiting (a FIFO or device put at the path
// in between would hold a plain open until a writer came) and looked at again through the open
// descriptor; a regular file then reads as usual. A FIFO, device, socket or folder is never read
// and never gives a size. Every file the programs read goes through this.
class RegularFile {
public:
    enum class Status {
        opened,
        missing,    // nothing at the path (or a folder on the way is missing)
        notRegular, // a folder, FIFO, device or socket
        failed,     // anything else: no permission, too many open files, ...
    };

    explicit RegularFile(const std::string& path, bool forWriting = false);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    Status State() const { return status_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    // The descriptor becomes the caller's, who closes it.
    int Release();
    // The file's size when it was opened.
    std::int64_t Size() const { return size_; }
    // The system's error number of a failed or missing open; EISDIR for a folder, ENODEV for
    // another special file.
    int Error() const { return error_; }
    // Why it was not opened, for a message: the system's text ("No such file or directory",
    // "Is a directory", "Permission denied", ...) or "Not a regular file".
    std::string Reason() const;

    // Reads up to `count` bytes, fewer only at the end of the file; -1 after a read error.
    std::int64_t Read(void* buffer, std::size_t count);
    // The rest of the file; nullopt after a read error or when it holds more than `limit` bytes
    // (Error() is then EFBIG).
    std::optional<std::string> ReadAll(std::int64_t limit = INT64_MAX);

private:
    int fd_ = -1;
    Status status_ = Status::failed;
    int error_ = 0;
    std::int64_t size_ = 0;
};

// The input/output error of record files; Code follows the Windows error numbers
// (2 file not found, 5 access denied, 80 file exists, 100 read beyond end of file, 101 disk full).
class EInOutError : public std::runtime_error {
public:
    EInOutError(int code, const std::string& message);
    int Code() const { return code_; }

private:
    int code_;
};

// Reads exactly `size` bytes from the start of the file; a folder, FIFO or device raises code 5.
void ReadRecordFile(const std::string& path, void* record, std::size_t size);

// True when `b` is `a` under a second name, or a whole copy of it as the copies here make them:
// a regular file of the same size, modification time and bytes. The bytes are read only when
// the size and the time agree. Links are not followed.
bool IsCopyOf(const std::string& a, const std::string& b);

} // namespace platform::fs
