/*
 * Implements CFTimeZone with three kinds of zone: a fixed offset from GMT, a tz-database zone
 * answered through an ICU calendar, and a POSIX TZ rule answered by the C library. CreateNamed is
 * the single entry for names: it tries the fixed-offset syntax first, then the abbreviation table
 * if asked, then ICU's list of zones. OffsetsAt computes the offset and daylight flag for each
 * instant; database zones open their ICU calendar on first use and serialise every use of it with
 * a per-object mutex. The system zone is built from TZ or the system setting on first request,
 * cached in one process-wide object under a mutex, and dropped by CFTimeZoneResetSystem so the
 * next request reads the environment again.
 */
#include <unicode/ucal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "CFDate.h"
#include "CFRef.h"
#include "CFRuntime.h"
#include "CFStringObject.h"
#include "CFString.h"

namespace {

// Largest offset magnitude accepted, in seconds (18 hours); both the name parser and CreateFixed
// reject anything beyond it.
constexpr double kMaxOffset = 18 * 3600;

// The offset of a fixed zone name: "GMT", "UTC", "UT", or one of them followed by
// "+h", "+hh", "+hhmm" or "+hh:mm" (or "-"); nullopt for any other name.
std::optional<double> FixedOffsetOfName(std::string_view name) {
  std::string_view rest;
  // "UTC" is tried before "UT", so "UTC+1" is not split as "UT" with the rest "C+1". After the
  // loop, rest is empty only when no prefix matched, because an exact prefix has already returned
  // 0.
  for (std::string_view prefix : {"GMT", "UTC", "UT"}) {
    if (name.starts_with(prefix)) {
      rest = name.substr(prefix.size());
      if (rest.empty()) return 0.0;
      break;
    }
  }
  if (rest.empty() || (rest[0] != '+' && rest[0] != '-')) return std::nullopt;
  const double sign = rest[0] == '-' ? -1 : 1;
  rest.remove_prefix(1);
  int digits[4] = {};
  int count = 0;
  bool colon = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    // A colon is accepted once, and only right after exactly two digits; at most four digits are
    // taken, and any other character fails the name.
    if (c == ':' && count == 2 && !colon) {
      colon = true;
    } else if (c >= '0' && c <= '9' && count < 4) {
      digits[count++] = c - '0';
    } else {
      return std::nullopt;
    }
  }
  int hours = 0;
  int minutes = 0;
  // "+5" gives 5 hours and "+05" 5 hours; "+0530" and "+05:30" both give 5 h 30 min. Three digits,
  // or a colon without two digits after it ("+05:"), fail.
  if (count == 1 && !colon) {
    hours = digits[0];
  } else if (count == 2 && !colon) {
    hours = digits[0] * 10 + digits[1];
  } else if (count == 4) {
    hours = digits[0] * 10 + digits[1];
    minutes = digits[2] * 10 + digits[3];
  } else {
    return std::nullopt;
  }
  // Two-digit hours up to 99 parse, so the range is checked here: "+18" (64800 s) passes, "+1801"
  // fails. For example, "GMT-05:30" yields -(5*3600 + 30*60) = -19800.
  if (minutes > 59 || hours * 3600 + minutes * 60 > kMaxOffset) return std::nullopt;
  return sign * (hours * 3600 + minutes * 60);
}

// "GMT" for 0, else "GMT+hhmm" (seconds appended when the offset has any).
std::string NameOfOffset(double offset) {
  // Rounds to whole seconds first, so 0.4 names "GMT". Example: -19800 has no leftover seconds and
  // gives "GMT-0530"; 3661 gives "GMT+010101".
  const long total = std::lround(offset);
  if (total == 0) return "GMT";
  const long magnitude = std::labs(total);
  char text[32];
  if (magnitude % 60 != 0) {
    std::snprintf(text, sizeof text, "GMT%c%02ld%02ld%02ld", total < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60, magnitude % 60);
  } else {
    std::snprintf(text, sizeof text, "GMT%c%02ld%02ld", total < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
  }
  return text;
}

// Common abbreviations and the zone each stands for.
struct Abbreviation {
  const char* abbreviation;
  const char* zone;
};
// Consulted only when a caller asks for abbreviations. A standard and a daylight abbreviation map
// to the same zone, so the offset comes from the instant asked about, not from which abbreviation
// was used.
const Abbreviation kAbbreviations[] = {
    {"EST", "America/New_York"},   {"EDT", "America/New_York"},    {"CST", "America/Chicago"},
    {"CDT", "America/Chicago"},    {"MST", "America/Denver"},      {"MDT", "America/Denver"},
    {"PST", "America/Los_Angeles"}, {"PDT", "America/Los_Angeles"}, {"AKST", "America/Anchorage"},
    {"AKDT", "America/Anchorage"}, {"HST", "Pacific/Honolulu"},    {"WET", "Europe/Lisbon"},
    {"WEST", "Europe/Lisbon"},     {"BST", "Europe/London"},       {"CET", "Europe/Paris"},
    {"CEST", "Europe/Paris"},      {"EET", "Europe/Athens"},       {"EEST", "Europe/Athens"},
    {"MSK", "Europe/Moscow"},      {"IST", "Asia/Kolkata"},        {"JST", "Asia/Tokyo"},
    {"KST", "Asia/Seoul"},         {"HKT", "Asia/Hong_Kong"},      {"AEST", "Australia/Sydney"},
    {"AEDT", "Australia/Sydney"},  {"NZST", "Pacific/Auckland"},   {"NZDT", "Pacific/Auckland"},
};

// True when ICU knows name as a zone of the tz database.
bool IsKnownZone(const std::u16string& name) {
  UChar canonical[128];
  UBool isSystem = false;
  UErrorCode status = U_ZERO_ERROR;
  // isSystem is set only for IDs of the tz database, so a name ICU parses as a custom offset still
  // counts as unknown. Any failing status, including a canonical ID too long for the buffer, gives
  // false.
  ucal_getCanonicalTimeZoneID(name.data(), static_cast<int32_t>(name.size()), canonical, 128, &isSystem, &status);
  return U_SUCCESS(status) && isSystem;
}

// ASCII text as UTF-16; other bytes become '?' (no zone name holds them).
std::u16string Widen(std::string_view ascii) {
  std::u16string out;
  // Used on TZ text from the environment as well, which may hold arbitrary bytes.
  for (char c : ascii) out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?');
  return out;
}

}  // namespace

struct __CFTimeZone : cf::Object {
  // The kind selects the branch of OffsetsAt that answers for the zone.
  enum class Kind { kFixed, kDatabase, kLibc };

  __CFTimeZone(Kind zoneKind, std::u16string zoneName, double offset)
      : cf::Object(cf::kTypeTimeZone),
        kind(zoneKind),
        zoneID(zoneName),
        name(CFRef<CFStringRef>::Adopt(cf::CreateString(std::move(zoneName)))),
        fixedOffset(offset) {}
  ~__CFTimeZone() override {
    // The calendar exists only for database zones that have been asked for an offset.
    if (calendar != nullptr) ucal_close(calendar);
  }

  static CFTimeZoneRef CreateFixed(double offset) {
    if (!std::isfinite(offset) || std::fabs(offset) > kMaxOffset) return nullptr;
    // Rejects NaN, infinities and anything beyond 18 hours. The stored offset is rounded like the
    // name, so 3600.4 gives "GMT+0100" with 3600 seconds.
    return new __CFTimeZone(Kind::kFixed, Widen(NameOfOffset(offset)), std::round(offset));
  }

  static CFTimeZoneRef CreateNamed(std::u16string_view zoneName, bool tryAbbreviation) {
    std::string ascii;
    for (char16_t c : zoneName) {
      // A NUL or a non-ASCII character fails the whole name.
      if (c == 0 || c >= 0x80) return nullptr;
      ascii.push_back(static_cast<char>(c));
    }
    if (std::optional<double> offset = FixedOffsetOfName(ascii)) {
      // "GMT" and "UTC" keep their own names; offsets get the canonical one.
      const bool plain = ascii == "GMT" || ascii == "UTC" || ascii == "UT";
      // "UTC+5" becomes a zone named "GMT+0500" with 18000 seconds, and "GMT+0" becomes plain
      // "GMT". Fixed names never reach the abbreviation table or ICU.
      return new __CFTimeZone(Kind::kFixed, plain ? std::u16string(zoneName) : Widen(NameOfOffset(*offset)),
                              *offset);
    }
    if (tryAbbreviation) {
      for (const Abbreviation& entry : kAbbreviations)
        if (ascii == entry.abbreviation) return new __CFTimeZone(Kind::kDatabase, Widen(entry.zone), 0);
    }
    std::u16string id(zoneName);
    // The empty name is rejected here, before ICU is asked.
    if (ascii.empty() || !IsKnownZone(id)) return nullptr;
    return new __CFTimeZone(Kind::kDatabase, std::move(id), 0);
  }

  // The zone the environment names: TZ, else the system's setting.
  static CFTimeZoneRef CreateFromEnvironment() {
    const char* tz = std::getenv("TZ");
    std::string name;
    if (tz == nullptr) {
      name = SystemZoneName();
    } else if (*tz == '\0') {
      // An empty TZ is taken as UTC.
      return CreateNamed(u"UTC", false);
    } else {
      // A leading ':' is dropped, and an absolute path is cut after "zoneinfo/" (9 characters), so
      // "/usr/share/zoneinfo/Europe/Paris" becomes "Europe/Paris".
      name = tz[0] == ':' ? tz + 1 : tz;
      const size_t zoneinfo = name.find("zoneinfo/");
      if (name.starts_with('/') && zoneinfo != std::string::npos) name.erase(0, zoneinfo + 9);
    }
    // Abbreviations are never tried for environment names.
    if (CFTimeZoneRef zone = CreateNamed(Widen(name), false)) return zone;
    // A rule ICU does not know ("CET-1CEST,M3.5.0,M10.5.0/3"): the C library reads it.
    // localtime_r does not look at TZ again by itself.
    if (tz != nullptr && !name.empty()) {
      tzset();
      // The libc zone is named by the raw TZ text, ':' included. When TZ is unset and the system
      // name is unknown, or TZ is just ":" (leaving an empty name), the result falls through to
      // fixed GMT.
      return new __CFTimeZone(Kind::kLibc, Widen(tz), 0);
    }
    return CreateFixed(0);
  }

  static std::string SystemZoneName() {
    char link[1024];
    // readlink writes no terminator, so only the n bytes it returns are used. A target such as
    // "../usr/share/zoneinfo/Asia/Tokyo" yields "Asia/Tokyo"; a link without "zoneinfo/" falls
    // through to /etc/timezone and then "GMT".
    const ssize_t n = readlink("/etc/localtime", link, sizeof link - 1);
    if (n > 0) {
      std::string target(link, static_cast<size_t>(n));
      const size_t zoneinfo = target.find("zoneinfo/");
      if (zoneinfo != std::string::npos) return target.substr(zoneinfo + 9);
    }
    std::ifstream file("/etc/timezone");
    std::string line;
    if (std::getline(file, line) && !line.empty()) return line;
    return "GMT";
  }

  // fromGMT includes any daylight shift. The default value, 0 and no daylight, is what every
  // failure returns.
  struct Offsets {
    double fromGMT = 0;
    bool daylight = false;
  };

  Offsets OffsetsAt(CFAbsoluteTime at) const {
    switch (kind) {
      case Kind::kFixed:
        return {fixedOffset, false};
      case Kind::kLibc: {
        // The instant is in seconds since the 2001 reference date; adding
        // kCFAbsoluteTimeIntervalSince1970 converts it to Unix seconds, floored to a whole second.
        if (!std::isfinite(at) || std::fabs(at) > 1e15) return {};
        const time_t t = static_cast<time_t>(std::floor(at + kCFAbsoluteTimeIntervalSince1970));
        struct tm parts {};
        // localtime_r uses the rule the C library currently has loaded, not a copy kept in this
        // object.
        if (localtime_r(&t, &parts) == nullptr) return {};
        // tm_isdst is negative when unknown, which counts as no daylight.
        return {static_cast<double>(parts.tm_gmtoff), parts.tm_isdst > 0};
      }
      case Kind::kDatabase:
        break;
    }
    // The lock covers both the lazy open and the set-then-get sequence, since the calendar is
    // state shared by every caller of this const method.
    std::lock_guard<std::mutex> lock(mutex);
    UErrorCode status = U_ZERO_ERROR;
    if (calendar == nullptr) {
      calendar = ucal_open(zoneID.data(), static_cast<int32_t>(zoneID.size()), "en_US_POSIX", UCAL_GREGORIAN, &status);
      if (U_FAILURE(status)) {
        // The calendar is left null on failure, so the next call tries to open it again.
        calendar = nullptr;
        return {};
      }
    }
    // ICU's calendar covers far less than a double; clamp to its range.
    const double millis = std::clamp((at + kCFAbsoluteTimeIntervalSince1970) * 1000.0, -1.8e17, 1.8e17);
    // std::clamp passes NaN through unchanged, so NaN is mapped to the 1970 epoch here; infinities
    // are already clamped.
    ucal_setMillis(calendar, std::isnan(millis) ? 0 : millis, &status);
    const int32_t zone = ucal_get(calendar, UCAL_ZONE_OFFSET, &status);
    const int32_t dst = ucal_get(calendar, UCAL_DST_OFFSET, &status);
    // One status check after all three calls suffices, because ICU functions do nothing once the
    // status holds a failure. Example: New York in July gives -18000000 + 3600000 ms, so -14400
    // seconds with daylight.
    if (U_FAILURE(status)) return {};
    return {(zone + dst) / 1000.0, dst != 0};
  }

  bool Equal(const cf::Object& other) const override {
    const auto& zone = static_cast<const __CFTimeZone&>(other);
    // A zone made from "EST" equals one made from "America/New_York", but a libc zone never equals
    // a database zone with the same text.
    return kind == zone.kind && zoneID == zone.zoneID && fixedOffset == zone.fixedOffset;
  }
  // Hashing zoneID alone agrees with Equal, since equal zones share zoneID.
  CFHashCode Hash() const override { return cf::HashChars(zoneID); }
  CFStringRef CopyDescription() const override { return CFRef<CFStringRef>(name).release(); }

  const Kind kind;
  const std::u16string zoneID;
  const CFRef<CFStringRef> name;
  const double fixedOffset;
  mutable std::mutex mutex;
  mutable UCalendar* calendar = nullptr;
};

namespace {

const __CFTimeZone* AsTimeZone(CFTypeRef ref) { return cf::As<__CFTimeZone>(ref, cf::kTypeTimeZone); }

// The zone of the environment, made on first use and after each reset. Reachable from
// static storage while cached.
struct DefaultZone {
  std::mutex mutex;
  CFRef<CFTimeZoneRef> zone;
};
DefaultZone& Default() {
  // Allocated once and never destroyed, so the cache stays usable while static objects are being
  // destroyed.
  static DefaultZone* instance = new DefaultZone;
  return *instance;
}

}  // namespace

CFTypeID CFTimeZoneGetTypeID(void) { return cf::kTypeTimeZone; }

// There is no separate default zone; both calls return the same cached object.
CFTimeZoneRef CFTimeZoneCopyDefault(void) { return CFTimeZoneCopySystem(); }

CFTimeZoneRef CFTimeZoneCopySystem(void) {
  DefaultZone& state = Default();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Built under the lock, so concurrent first callers all receive the same zone. The caller owns
  // the returned reference.
  if (!state.zone) state.zone = CFRef<CFTimeZoneRef>::Adopt(__CFTimeZone::CreateFromEnvironment());
  return CFRef<CFTimeZoneRef>(state.zone).release();
}

void CFTimeZoneResetSystem(void) {
  DefaultZone& state = Default();
  CFRef<CFTimeZoneRef> old;  // released outside the lock
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    // The next CopySystem call reads the environment again. Releasing the old zone after the lock
    // lets its destructor close its calendar without the mutex held.
    old.swap(state.zone);
  }
}

CFTimeZoneRef CFTimeZoneCreateWithTimeIntervalFromGMT(CFAllocatorRef, CFTimeInterval ti) {
  return __CFTimeZone::CreateFixed(ti);
}

CFTimeZoneRef CFTimeZoneCreateWithName(CFAllocatorRef, CFStringRef name, Boolean tryAbbrev) {
  if (cf::AsString(name) == nullptr) return nullptr;
  return __CFTimeZone::CreateNamed(cf::Chars(name), tryAbbrev);
}

CFStringRef CFTimeZoneGetName(CFTimeZoneRef tz) {
  const __CFTimeZone* zone = AsTimeZone(tz);
  // Returned without an added reference; it lives as long as the zone.
  return zone == nullptr ? nullptr : zone->name.get();
}

CFTimeInterval CFTimeZoneGetSecondsFromGMT(CFTimeZoneRef tz, CFAbsoluteTime at) {
  const __CFTimeZone* zone = AsTimeZone(tz);
  // A non-zone argument gives 0 seconds and no daylight.
  return zone == nullptr ? 0 : zone->OffsetsAt(at).fromGMT;
}

Boolean CFTimeZoneIsDaylightSavingTime(CFTimeZoneRef tz, CFAbsoluteTime at) {
  const __CFTimeZone* zone = AsTimeZone(tz);
  return zone != nullptr && zone->OffsetsAt(at).daylight;
}
