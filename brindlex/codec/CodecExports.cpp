// The exported file-level functions of the compressed format. Nothing is thrown out of them:
// every failure, running out of memory included, becomes one of their result codes.
#include <brindlex/brindlex.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

#include "codec/Explode.h"
#include "codec/HashSquasher.h"
#include "quiv/RegularFile.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a source and finds its size. 1, or -1 when it cannot be opened for reading or is not a
// regular file, -2 when it is empty.
int OpenSource(const char* path, File& in, long long& size) {
  std::FILE* f = nullptr;
  int64_t length = 0;
  if (QUIV::OpenRegularFile(path, f, length) != QUIV::OpenResult::opened) return -1;
  in.reset(f);
  size = length;
  return size == 0 ? -2 : 1;
}

// The source read a block at a time; a read error ends it as the end of the file does, and the
// caller asks the file which it was.
size_t ReadSource(void* file, uint8_t* data, size_t capacity) {
  return std::fread(data, 1, capacity, static_cast<std::FILE*>(file));
}

bool WriteCompressed(void* file, const uint8_t* data, size_t length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(file)) == length;
}

// Where the decoder's output goes: the new file, or nowhere when it could not be made (the
// stream is still decoded, to tell a damaged one from a destination that cannot be written).
struct DecodedOutput {
  std::FILE* file;
  bool failed = false;
};

int WriteDecoded(void* handle, const uint8_t* data, uint32_t n) {
  auto* out = static_cast<DecodedOutput*>(handle);
  if (out->file && std::fwrite(data, 1, n, out->file) != n) out->failed = true;
  return out->failed ? 1 : 0;
}

}  // namespace

extern "C" BRINDLEX_API int BRINDLEX_CALL IsFileCompressed(const char* path) {
  std::FILE* f = nullptr;
  int64_t length = 0;
  switch (QUIV::OpenRegularFile(path, f, length)) {
    case QUIV::OpenResult::opened:
      break;
    case QUIV::OpenResult::notRegular:
      // A folder cannot be opened for reading as a file; a pipe or a device holds no stream.
      try {
        std::error_code error;
        return std::filesystem::is_directory(path, error) ? -1 : 0;
      } catch (...) {
        return -1;
      }
    case QUIV::OpenResult::failed:
      return -1;
  }
  unsigned char header[2];
  const size_t n = std::fread(header, 1, 2, f);
  std::fclose(f);
  return n == 2 && header[0] == 0 && header[1] >= 4 && header[1] <= 6 ? 1 : 0;
}

extern "C" BRINDLEX_API int BRINDLEX_CALL Compress(const char* sourcePath,
                                                   const char* destinationPath) {
  try {
    HashSquasher squasher(6);
    File in;
    long long end = 0;
    if (const int opened = OpenSource(sourcePath, in, end); opened != 1) return opened;
    // The source is compressed as it is read, a few blocks held whatever its size, into the new
    // content of the destination.
    QUIV::Replacement destination(destinationPath);
    if (destination.Status() != QUIV::OpenResult::opened) return -3;
    const bool written = squasher.CompressStream(ReadSource, in.get(), WriteCompressed, destination.File());
    if (std::ferror(in.get())) return -1;
    if (!written) return -3;
    return destination.Complete() ? 1 : -3;
  } catch (...) {
    return -1;
  }
}

extern "C" BRINDLEX_API int BRINDLEX_CALL Uncompress(const char* sourcePath,
                                                     const char* destinationPath) {
  try {
    File in;
    long long end = 0;
    if (const int opened = OpenSource(sourcePath, in, end); opened != 1) return opened;
    // The decoded bytes go to the file as they come: memory stays a few blocks whatever the
    // stream decodes to, and the destination changes only when the stream decoded whole.
    QUIV::Replacement destination(destinationPath);
    DecodedOutput out{destination.File()};
    const int result = DclExplode(ReadCompressedInput, in.get(), WriteDecoded, &out);
    if (std::ferror(in.get())) return -1;
    // The output stops the decoder only when the destination could not be written.
    if (result != kDclDone && result != kDclStopped) return -2;
    if (result == kDclStopped || !destination.File()) return -3;
    return destination.Complete() ? 1 : -3;
  } catch (...) {
    return -1;
  }
}
