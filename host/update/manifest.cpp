/*
 * Turns the feed's text into a Manifest or one error text. readManifest parses the JSON strictly,
 * then pulls the members through a MemberReader and looks at its error once, after all the reads
 * and before the result is used. Members that end up in no field are still read, so that a wrong
 * type in them rejects the feed too. The changelog and the date are treated more leniently: a bad
 * one is emptied and the rest stands.
 */
#include "update/manifest.hpp"

#include "update/strict_json.hpp"

namespace tovel::update {
namespace {

void readSignatures(MemberReader& record) {
  record.list("signatures", [](MemberReader& signature) {
    std::string ignored;
    signature.text("algorithm", ignored);
    signature.text("signature", ignored);
  });
}

// The changelog when it is a list of {version, notes} texts; anything else counts as none.
std::vector<ChangelogEntry> readChangelog(const Json& object) {
  const auto it = object.find("changelog");
  if (it == object.end() || !it->is_array()) return {};
  std::vector<ChangelogEntry> entries;
  for (const Json& element : *it) {
    if (!element.is_object()) return {};
    // A separate reader keeps an error in here from failing the whole feed. One bad entry empties
    // the list, including the entries already read.
    MemberReader members(element, "");
    ChangelogEntry entry;
    members.text("version", entry.version);
    members.text("notes", entry.notes);
    if (!members.error().empty()) return {};
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Checks a fixed-width decimal field against an inclusive range. The length is tested first, so a
// field that runs past the end is simply false.
bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int low, int high) {
  if (at + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return value >= low && value <= high;
}

}  // namespace

bool isRfc3339Time(std::string_view t) {
  // 2006-01-02T15:04:05[.frac](Z|±hh:mm)
  if (t.size() < 20) return false;
  if (!digitsAt(t, 0, 4, 0, 9999) || t[4] != '-' || !digitsAt(t, 5, 2, 1, 12) || t[7] != '-') return false;
  // The digits were checked just above, so plain arithmetic is enough, and month is 1 to 12, which
  // keeps the kDays index in range.
  const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
  const int month = (t[5] - '0') * 10 + (t[6] - '0');
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table gives February 29 days, cut to 28 outside leap years: 2024 and 2000 keep 29, 1900
  // gets 28.
  const int days = month == 2 && !leap ? 28 : kDays[month - 1];
  if (!digitsAt(t, 8, 2, 1, days)) return false;
  if (t[10] != 'T' && t[10] != 't') return false;
  // Seconds go up to 60 to admit a leap second.
  if (!digitsAt(t, 11, 2, 0, 23) || t[13] != ':' || !digitsAt(t, 14, 2, 0, 59) || t[16] != ':' ||
      !digitsAt(t, 17, 2, 0, 60)) {
    return false;
  }
  std::size_t at = 19;
  if (t[at] == '.') {
    const std::size_t start = ++at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == start) return false;
  }
  if (at >= t.size()) return false;
  if (t[at] == 'Z' || t[at] == 'z') return at + 1 == t.size();
  if (t[at] != '+' && t[at] != '-') return false;
  // The length test comes first and keeps t[at + 3] in range: an offset such as +08:00 is exactly
  // six characters and must end the text.
  return at + 6 == t.size() && digitsAt(t, at + 1, 2, 0, 23) && t[at + 3] == ':' && digitsAt(t, at + 4, 2, 0, 59);
}

std::expected<Manifest, std::string> readManifest(std::string_view text) {
  auto parsed = parseStrictJson(text);
  if (!parsed) return std::unexpected("the update feed is not valid JSON: " + parsed.error());
  if (!parsed->is_object()) return std::unexpected(std::string("the update feed is not a JSON object"));

  Manifest manifest;
  std::string ignored;
  MemberReader members(*parsed, "");
  members.text("version", manifest.version);
  members.text("url", manifest.url);
  members.integer("size", manifest.size);
  members.text("signature2", manifest.signature2);
  members.text("signature", ignored);
  readSignatures(members);
  members.text("notes", manifest.notes);
  members.text("date", manifest.date);
  members.list("deltas", [&manifest](MemberReader& record) {
    DeltaRecord delta;
    record.text("from", delta.from);
    record.text("url", delta.url);
    record.integer("size", delta.size);
    std::string unused;
    record.text("signature", unused);
    record.text("signature2", delta.signature2);
    readSignatures(record);
    manifest.deltas.push_back(std::move(delta));
  });
  members.list("previous", [](MemberReader& release) {
    std::string unusedText;
    std::int64_t unusedSize = 0;
    for (const char* name : {"version", "url", "signature", "signature2"}) release.text(name, unusedText);
    release.integer("size", unusedSize);
  });
  if (!members.error().empty()) return std::unexpected("the update feed is not valid: " + members.error());

  manifest.changelog = readChangelog(*parsed);
  if (!isRfc3339Time(manifest.date)) manifest.date.clear();
  return manifest;
}

}  // namespace tovel::update
