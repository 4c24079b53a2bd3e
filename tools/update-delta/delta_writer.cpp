/*
 * Builds a delta that turns one bundle folder into another. `makeBundleDelta` digests the old
 * files, walks the new bundle in sorted order and stores a regular file as a copy of an old file
 * with equal content, a patch against the old file at the same path, or its own bytes deflated.
 * `makePatch` finds shared runs with a rolling hash and `encodePatch` packs them. `assembleDelta`
 * joins the index and the payloads, which must stay in the order of the entries.
 */
#include "delta_writer.hpp"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <unordered_map>

#include "update/delta_file.hpp"
#include "update/leb128.hpp"
#include "update/statement.hpp"

namespace tovel::delta {
namespace fs = std::filesystem;
namespace {

// The shortest run that can match. With old windows indexed every 16 bytes, a shared run of 47
// bytes is sure to contain a whole indexed one; shorter runs may be missed.
constexpr std::size_t kWindow = 32;

std::string sha256(std::string_view bytes) {
  update::Sha256 hash;
  hash.add(bytes.data(), bytes.size());
  return hash.hex();
}

// A file that cannot be opened fails the delta: read as empty, it would be built empty, and verify.
std::expected<std::string, std::string> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.is_open()) return std::unexpected("cannot read " + path.string());
  return bytes;
}

// A rolling hash of kWindow bytes.
class Rolling {
 public:
  static constexpr std::uint64_t kBase = 1099511628211ull;
  Rolling() {
    // Ends as kBase to the power kWindow - 1, the weight of the window's oldest byte, which `roll`
    // has to take out. Overflow wraps modulo 2^64 here and in the hashes, so the subtraction still
    // works out.
    for (std::size_t i = 1; i < kWindow; ++i) top_ *= kBase;
  }
  std::uint64_t of(const unsigned char* bytes) const {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < kWindow; ++i) h = h * kBase + bytes[i] + 1;
    return h;
  }
  // The hash moved one byte on: `out` leaves, `in` enters.
  std::uint64_t roll(std::uint64_t h, unsigned char out, unsigned char in) const {
    return (h - (out + 1) * top_) * kBase + in + 1;
  }

 private:
  std::uint64_t top_ = 1;
};

}  // namespace

std::string deflateBytes(std::string_view bytes, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so one deflate call with Z_FINISH can write the
  // whole stream; the string is then cut to what was written.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string encodePatch(const std::vector<PatchTriple>& triples, std::string_view diff, std::string_view extra) {
  std::string control;
  for (const auto& t : triples) {
    update::appendLeb128(control, t.diff);
    update::appendLeb128(control, t.extra);
    // A seek can go backwards, and zigzag keeps small negative numbers short in LEB128.
    update::appendLeb128(control, update::toZigZag(t.seek));
  }
  const std::string packedControl = rawDeflate(control);
  const std::string packedDiff = rawDeflate(diff);
  std::string patch;
  // Three numbers lead the patch: the triple count and the packed sizes of control and diff. The
  // packed extra has no size, as it runs to the end of the patch.
  update::appendLeb128(patch, triples.size());
  update::appendLeb128(patch, packedControl.size());
  update::appendLeb128(patch, packedDiff.size());
  return patch + packedControl + packedDiff + rawDeflate(extra);
}

std::string makePatch(std::string_view oldBytes, std::string_view newBytes) {
  const auto* old = reinterpret_cast<const unsigned char*>(oldBytes.data());
  const auto* now = reinterpret_cast<const unsigned char*>(newBytes.data());
  const Rolling rolling;
  // Old positions by the hash of the window starting there, every 16 bytes.
  std::unordered_map<std::uint64_t, std::size_t> where;
  // `emplace` keeps the first position when windows repeat, so a long run of equal bytes adds few
  // entries.
  for (std::size_t p = 0; p + kWindow <= oldBytes.size(); p += 16) where.emplace(rolling.of(old + p), p);

  std::vector<PatchTriple> triples;
  std::string diff, extra;
  std::size_t matchOld = 0, matchLength = 0;  // the match of the triple being built
  std::size_t unmatched = 0;                  // where the new bytes not yet covered begin
  // Ends the current triple: its match, then the new bytes up to `newAt`, then the seek from the
  // match's end to `nextOld`. If 5 fresh bytes precede a copy of old bytes 32 to 63, the triples
  // are {0, 5, 32} and {32, 0, 0}.
  const auto close = [&](std::size_t nextOld, std::size_t newAt) {
    triples.push_back({matchLength, newAt - unmatched,
                       static_cast<std::int64_t>(nextOld) - static_cast<std::int64_t>(matchOld + matchLength)});
    extra.append(newBytes.substr(unmatched, newAt - unmatched));
  };

  std::uint64_t h = newBytes.size() >= kWindow ? rolling.of(now) : 0;
  for (std::size_t i = 0; i + kWindow <= newBytes.size();) {
    const auto found = where.find(h);
    // Different windows can share a hash, so the bytes themselves decide.
    if (found != where.end() && std::equal(now + i, now + i + kWindow, old + found->second)) {
      // Growing backwards regains bytes before the 16-byte step that was hit. It stops at
      // `unmatched`, since earlier new bytes already belong to a triple.
      std::size_t start = i, from = found->second;
      while (start > unmatched && from > 0 && now[start - 1] == old[from - 1]) --start, --from;
      std::size_t end = i + kWindow, oldEnd = found->second + kWindow;
      while (end < newBytes.size() && oldEnd < oldBytes.size() && now[end] == old[oldEnd]) ++end, ++oldEnd;
      close(from, start);
      matchOld = from;
      matchLength = end - start;
      diff.append(matchLength, '\0');  // equal bytes: nothing to add
      unmatched = end;
      i = end;
      // The position jumped past the match, so the hash is computed afresh instead of rolled.
      if (i + kWindow <= newBytes.size()) h = rolling.of(now + i);
      continue;
    }
    // After the last window there is no byte to roll in, and the loop ends.
    if (i + kWindow < newBytes.size()) h = rolling.roll(h, now[i], now[i + kWindow]);
    ++i;
  }
  // Writes the last match and the uncovered tail, with a seek of 0. Without any match this is the
  // sole triple, holding all new bytes as extra.
  close(matchOld + matchLength, newBytes.size());
  return encodePatch(triples, diff, extra);
}

std::string assembleDelta(std::string_view indexText, const std::vector<std::string>& data) {
  const std::string packedIndex = rawDeflate(indexText);
  std::string file(update::kDeltaMagic);
  update::appendLeb128(file, packedIndex.size());
  file += packedIndex;
  // No separators: a reader splits the payloads by the `data` sizes in the index.
  for (const auto& d : data) file += d;
  return file;
}

std::expected<std::string, std::string> makeBundleDelta(const fs::path& oldBundle, const fs::path& newBundle,
                                                        const std::string& from, const std::string& version) {
  // Old regular files by content, for copies; reached without following links, as the updater reads them.
  std::map<std::string, std::string> oldByDigest;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(oldBundle, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // is_regular_file follows links, so the second test is what keeps links out.
    if (it->is_regular_file(error) && !it->is_symlink(error)) {
      const auto bytes = readWhole(it->path());
      if (!bytes) return std::unexpected(bytes.error());
      oldByDigest.emplace(sha256(*bytes), it->path().lexically_relative(oldBundle).string());
    }
  }
  // An error also ends the loop, so it is told apart from a finished walk here.
  if (error) return std::unexpected(oldBundle.string() + ": " + error.message());

  // Directory iteration has no set order; collecting and sorting the paths makes the entry order
  // repeatable.
  std::vector<fs::path> paths;
  for (auto it = fs::recursive_directory_iterator(newBundle, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    paths.push_back(it->path().lexically_relative(newBundle));
  }
  if (error) return std::unexpected(newBundle.string() + ": " + error.message());
  // Folders before what they hold.
  std::sort(paths.begin(), paths.end());

  nlohmann::json entries = nlohmann::json::array();
  std::vector<std::string> data;
  for (const auto& relative : paths) {
    const fs::path path = newBundle / relative;
    nlohmann::json entry = {{"path", relative.string()}};
    // Looks at the link itself, so a link to a folder is stored as a link.
    const auto status = fs::symlink_status(path);
    if (fs::is_symlink(status)) {
      entry["link"] = fs::read_symlink(path).string();
    } else if (fs::is_directory(status)) {
      entry["dir"] = true;
    } else if (fs::is_regular_file(status)) {
      const auto read = readWhole(path);
      if (!read) return std::unexpected(read.error());
      const std::string& bytes = *read;
      const std::string digest = sha256(bytes);
      struct stat info {};
      ::lstat(path.c_str(), &info);
      // Keeps the permission bits alone; 0755 appears in the JSON as decimal 493.
      entry["mode"] = info.st_mode & 0777;
      entry["size"] = bytes.size();
      entry["sha256"] = digest;
      std::string payload;
      // The index tells the forms apart: `from` alone is a copy, `data` alone is deflated content,
      // and both together are a patch.
      if (const auto same = oldByDigest.find(digest); same != oldByDigest.end()) {
        entry["from"] = same->second;
      } else {
        payload = rawDeflate(bytes);
        const fs::path old = oldBundle / relative;
        if (fs::is_regular_file(fs::symlink_status(old, error))) {
          const auto oldBytes = readWhole(old);
          if (!oldBytes) return std::unexpected(oldBytes.error());
          std::string patch = makePatch(*oldBytes, bytes);
          // On a tie the plain deflated bytes stay, which need no old file.
          if (patch.size() < payload.size()) {
            entry["from"] = relative.string();
            payload = std::move(patch);
          }
        }
        entry["data"] = payload.size();
      }
      // A copy pushes an empty payload, which adds nothing to the file.
      data.push_back(std::move(payload));
    } else {
      return std::unexpected(path.string() + ": neither a file, a folder nor a link");
    }
    entries.push_back(std::move(entry));
  }
  const nlohmann::json index = {{"from", from}, {"version", version}, {"entries", entries}};
  return assembleDelta(index.dump(), data);
}

}  // namespace tovel::delta
