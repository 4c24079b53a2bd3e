/*
 * Shared helpers of the update tests: files and their modes, signing keys, tar archives and a
 * small application bundle. bundleEntries is the one description of that bundle; tarArchive packs
 * it and makeBundle writes it straight to disk, so both forms agree. listTree turns a folder into
 * sorted text that tests can compare as a whole. TestKey signs the same statement text the update
 * code defines, through updateStatement.
 */
#include "fixtures.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tovel::test {

std::string base64(std::string_view bytes) {
  // The length counts the terminating zero: 32 bytes need 45, of which 44 are text.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

// A file that cannot be opened reads as empty, without an error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view content, mode_t mode) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary and closes at the end of this statement. The mode is set afterwards,
  // so it is not reduced by the umask, and even 0444 or 0000 does not hinder the writing.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), static_cast<std::streamsize>(content.size()));
  ::chmod(path.c_str(), mode);
}

std::string sha256Of(std::string_view bytes) {
  update::Sha256 hash;
  hash.add(bytes.data(), bytes.size());
  return hash.hex();
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  // Drops the file type bits: 0100644 becomes 0644.
  return info.st_mode & 07777;
}

TestKey::TestKey() {
  // A result of 1 only means the library was already initialised, so just negative values are
  // failures.
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  crypto_sign_keypair(public_, secret_);
}

std::string TestKey::publicKey() const { return base64(std::string_view(reinterpret_cast<const char*>(public_), 32)); }

std::string TestKey::sign(std::string_view message) const {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret_);
  return base64(std::string_view(reinterpret_cast<const char*>(signature), sizeof signature));
}

// Takes the fields by value: the digest is overwritten with that of `contents`, and the caller's
// copy stays as it was.
std::string TestKey::signStatement(update::StatementFields fields, std::string_view contents) const {
  fields.sha256 = sha256Of(contents);
  return sign(update::updateStatement(fields));
}

std::string tarArchive(const std::vector<TarEntry>& entries, bool gzip) {
  std::string out;
  archive* a = archive_write_new();
  if (gzip) archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* data, const void* bytes, size_t size) -> la_ssize_t {
        // The callback's data pointer is the address of `out`; returning the full size tells
        // libarchive that all bytes were taken.
        static_cast<std::string*>(data)->append(static_cast<const char*>(bytes), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_perm(entry, e.mode);
    switch (e.kind) {
      case 'd': archive_entry_set_filetype(entry, AE_IFDIR); break;
      case 'l':
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.target.c_str());
        break;
      case 'h':
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.target.c_str());
        break;
      case 'p': archive_entry_set_filetype(entry, AE_IFIFO); break;
      case 'c': archive_entry_set_filetype(entry, AE_IFCHR); break;
      default:
        archive_entry_set_filetype(entry, AE_IFREG);
        // A tar header holds the size, so it must be set before the header is written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
    }
    archive_write_header(a, entry);
    if (e.kind == 'f') archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  // Closing writes the end of the archive and flushes the gzip filter into `out`, which is
  // incomplete until then.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// The version appears in the plist, the program, the notes' name and content, and the link's
// target, so two versions differ in each of these. The notes come before the link, so their folder
// exists when makeBundle creates the link.
std::vector<TarEntry> bundleEntries(const std::string& version, const std::string& name) {
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
      "  <key>CFBundleExecutable</key>\n  <string>tovel</string>\n"
      "  <key>CFBundleShortVersionString</key>\n  <string>" + version + "</string>\n</dict>\n</plist>\n";
  // When run, the script appends its version and its own path to the file named by TOVEL_TEST_RAN.
  const std::string program = "#!/bin/sh\necho \"" + version + " $0\" >> \"$TOVEL_TEST_RAN\"\n";
  return {
      {name + "/", 'd'},
      {name + "/Contents/", 'd'},
      {name + "/Contents/Info.plist", 'f', plist},
      {name + "/Contents/MacOS/tovel", 'f', program, "", 0755},
      {name + "/Contents/Resources/notes-" + version + ".txt", 'f', "notes of " + version, "", 0640},
      {name + "/Contents/Resources/current", 'l', "", "notes-" + version + ".txt"},
  };
}

// Returns the path of the program inside the bundle, not the bundle itself. The bundle must not
// exist yet, because creating the link again would throw.
fs::path makeBundle(const fs::path& parent, const std::string& version, const std::string& name) {
  for (const auto& e : bundleEntries(version, name)) {
    const fs::path path = parent / e.name;
    if (e.kind == 'd') fs::create_directories(path);
    else if (e.kind == 'l') fs::create_symlink(e.target, path);
    else writeFile(path, e.content, e.mode);
  }
  return parent / name / "Contents" / "MacOS" / "tovel";
}

std::vector<std::string> listTree(const fs::path& root) {
  std::vector<std::string> paths;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(root, error))) return paths;
  for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator(); ++it) {
    std::string path = it->path().lexically_relative(root).string();
    // Links are tested first because is_directory follows them and would list a link to a folder
    // as a folder.
    if (it->is_symlink()) path += " -> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) path += "/";
    paths.push_back(path);
  }
  // Directory order is unspecified, so only sorted lists can be compared.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace tovel::test
