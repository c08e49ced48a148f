/*
 * Implements byte streams that keep a current position. The base class builds Size, all-or-nothing
 * buffer transfers and chunked copying on the three primitives each subclass supplies: Read, Write
 * and Seek. The memory stream keeps its bytes in a vector that grows as writes pass its end, and
 * it loads from or saves to disk through the file stream. The file stream wraps a binary stdio
 * FILE, flushes after each write and resizes through the underlying descriptor.
 */
#include "platform/db/Stream.h"

#include "platform/db/Exceptions.h"
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace platform::db {

std::int64_t TStream::Size()
{
    // The end is found by seeking there, then the position found first is restored, so a caller's
    // place survives the call.
    std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
    std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

// Base streams refuse resizing; the memory and file streams override this.
void TStream::SetSize(std::int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, std::int64_t count)
{
    // A zero count succeeds without calling Read. Any short read, such as one hitting the end,
    // throws instead of giving a partial count.
    if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count)
{
    if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count)
{
    // A zero count means the whole source: its position is reset to 0 and its size taken, so a
    // 10-byte source sitting at 4 still copies all 10 bytes.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // Bytes pass through a 64 KiB buffer, so 150000 bytes move as 65536, 65536 and 18928. A short
    // read or write throws out of the loop, and earlier chunks stay written.
    std::vector<std::uint8_t> chunk(64 * 1024);
    std::int64_t left = count;
    while (left > 0) {
        std::int64_t n = std::min<std::int64_t>(left, static_cast<std::int64_t>(chunk.size()));
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.data(), n);
        left -= n;
    }
    return count;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count)
{
    // After a Seek past the end, available is zero or negative and nothing is read.
    std::int64_t available = Size() - position_;
    if (count <= 0 || available <= 0) return 0;
    std::int64_t n = std::min(count, available);
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count)
{
    // A negative position, reachable through Seek, makes Write move nothing.
    if (count <= 0 || position_ < 0) return 0;
    std::int64_t end = position_ + count;
    // Writing 3 bytes at position 10 into 4 bytes grows the vector to 13, and bytes 4 to 9 become
    // zeros because resize value-initializes them.
    if (end > Size()) data_.resize(static_cast<std::size_t>(end));
    std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    // No clamping: any position, past the end or negative, is stored and returned as it is.
    case TSeekOrigin::soBeginning: position_ = offset; break;
    case TSeekOrigin::soCurrent: position_ += offset; break;
    case TSeekOrigin::soEnd: position_ = Size() + offset; break;
    }
    return position_;
}

void TMemoryStream::SetSize(std::int64_t size)
{
    // A negative size empties the stream, and the position is pulled back to the new end after a
    // shrink.
    data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
    position_ = std::min(position_, Size());
}

void TMemoryStream::Clear()
{
    data_.clear();
    // shrink_to_fit also asks the vector to give back its capacity, not only its contents.
    data_.shrink_to_fit();
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    // The file's whole content replaces the stream's bytes and the position returns to 0. An empty
    // file leaves an empty stream because ReadBuffer skips a zero count.
    TFileStream file(fileName, fmOpenRead);
    std::int64_t size = file.Size();
    SetSize(size);
    file.ReadBuffer(data_.data(), size);
    position_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
    // fmCreate truncates an existing file, so it ends up holding exactly the stream's bytes,
    // whatever the position.
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(data_.data(), Size());
}

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName)
{
    // fmCreate is tested as a whole value before the access bits, because its low two bits are
    // zero and would otherwise read as fmOpenRead.
    if (mode == fmCreate) {
        file_ = std::fopen(fileName.c_str(), "w+b");
        if (!file_) throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
        return;
    }
    // An existing file is opened only when it is a regular one: a FIFO would block, and a folder
    // or device would give a size that is none.
    const bool writing = (mode & 3) == fmOpenWrite || (mode & 3) == fmOpenReadWrite;
    // The low two bits pick the access. For example, fmOpenReadWrite sets writing and mode "r+b",
    // and fmOpenRead gives "rb".
    platform::fs::RegularFile file(fileName, writing);
    if (file.IsOpen()) {
        file_ = fdopen(file.Descriptor(), writing ? "r+b" : "rb");
        // Release follows only a successful fdopen, since from then on the descriptor belongs to
        // the FILE, and fclose in the destructor closes it.
        if (file_) file.Release();
    }
    // A refused or unopenable file and a failed fdopen both end here with the reason the file
    // object reports.
    if (!file_) throw EFOpenError("Cannot open file \"" + fileName + "\". " + file.Reason());
}

TFileStream::~TFileStream()
{
    if (file_) std::fclose(file_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
    if (count <= 0) return 0;
    return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), file_));
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0) return 0;
    std::int64_t n = static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_));
    // Each write is flushed at once. A failed flush reports zero bytes, so WriteBuffer raises
    // EWriteError even when fwrite accepted them.
    if (std::fflush(file_) != 0) return 0;
    return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    // fseeko and ftello take off_t, so the reach of an offset follows the width of off_t. A failed
    // seek returns -1.
    if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) return -1;
    return static_cast<std::int64_t>(ftello(file_));
}

void TFileStream::SetSize(std::int64_t size)
{
    // Buffered writes are flushed first so they land before the descriptor is truncated; the
    // stream position is left unchanged.
    std::fflush(file_);
    if (ftruncate(fileno(file_), static_cast<off_t>(size)) != 0) throw EStreamError("Stream size cannot be changed");
}

} // namespace platform::db
