/*
 * Decides from a file's first bytes alone whether it is a mail message or an mbox mailbox.
 * LooksLikeMail walks the complete header lines up to the first blank line, rejecting anything
 * that is neither a field nor a continuation, and notes which known fields appear. LooksLikeMbox
 * checks the mbox separator line and hands what follows it to LooksLikeMail. Nothing is kept
 * between calls.
 */
#include "engine/containers/mail_headers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace zurn::containers {

namespace {

// Fields a mail or a saved web page carries; `strong` ones are seldom found
// at the top of anything but mail.
struct KnownField {
  std::string_view name;
  bool strong;
};
// There are 23 fields here, and each gets bit i of the 32-bit mask in LooksLikeMail, which has
// room for at most 32.
constexpr std::array kKnownFields{
    KnownField{"mime-version", true},   KnownField{"received", true},      KnownField{"message-id", true},
    KnownField{"return-path", true},    KnownField{"delivered-to", true},  KnownField{"from", false},
    KnownField{"to", false},            KnownField{"cc", false},           KnownField{"subject", false},
    KnownField{"date", false},          KnownField{"content-type", false}, KnownField{"reply-to", false},
    KnownField{"sender", false},        KnownField{"x-mailer", false},     KnownField{"references", false},
    KnownField{"in-reply-to", false},   KnownField{"user-agent", false},   KnownField{"x-unsent", false},
    KnownField{"content-transfer-encoding", false},                        KnownField{"content-location", false},
    KnownField{"thread-index", false},  KnownField{"dkim-signature", true}, KnownField{"x-document-type", false},
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// This accepts printable ASCII other than space and the colon, so a name holding a space, as in
// "Dear John: hi", fails the header test.
bool IsFieldNameChar(char c) { return c > 32 && c < 127 && c != ':'; }

}  // namespace

bool LooksLikeMail(std::span<const uint8_t> head) {
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  uint32_t seen = 0;  // a bit per known field
  bool inField = false;
  bool blockEnded = false;
  size_t at = 0;
  // Only complete lines count: the last one may be cut by the head's end.
  for (size_t end; !blockEnded && (end = text.find('\n', at)) != std::string_view::npos; at = end + 1) {
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      blockEnded = true;
    } else if (line[0] == ' ' || line[0] == '\t') {
      if (!inField) return false;  // a continuation with nothing to continue
    } else {
      const size_t colon = line.find(':');
      // A name must have 1 to 76 characters before its colon; a line with no colon, such as a
      // first line of prose, rejects the whole head.
      if (colon == 0 || colon == std::string_view::npos || colon > 76) return false;
      if (!std::all_of(line.begin(), line.begin() + colon, IsFieldNameChar)) return false;
      const std::string name = Lower(line.substr(0, colon));
      for (size_t i = 0; i < kKnownFields.size(); ++i) {
        // A repeated field sets the same bit, so "Received" seen five times counts once.
        if (kKnownFields[i].name == name) seen |= 1u << i;
      }
      inField = true;
    }
  }
  if (!inField) return false;
  const auto has = [&](std::string_view name) {
    for (size_t i = 0; i < kKnownFields.size(); ++i) {
      if (kKnownFields[i].name == name) return (seen >> i & 1u) != 0;
    }
    return false;
  };
  int known = 0;
  bool strong = false;
  for (size_t i = 0; i < kKnownFields.size(); ++i) {
    if ((seen >> i & 1u) == 0) continue;
    ++known;
    strong = strong || kKnownFields[i].strong;
  }
  // For example, "Received" plus "Subject" passes (two known, one strong), and "From", "Date" and
  // "To" pass without a strong field, but "From" and "Subject" alone fail.
  return (known >= 2 && strong) || (has("from") && has("date") && (has("subject") || has("to")));
}

bool LooksLikeMbox(std::span<const uint8_t> head) {
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (!text.starts_with("From ")) return false;
  const size_t end = text.find('\n');
  // The sender must start right after "From ", so "From  x" with a second space is refused, and
  // end < 6 refuses "From " with nothing after it.
  if (end == std::string_view::npos || end < 6 || text[5] == ' ') return false;
  // The separator line names a sender and a time ("From a@b Sat Jan  3 01:05:34 1996").
  const std::string_view separator = text.substr(0, end);
  if (separator.find(':') == std::string_view::npos ||
      std::none_of(separator.begin(), separator.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // The first message's headers start after the separator line and must pass LooksLikeMail in
  // turn.
  return LooksLikeMail(head.subspan(end + 1));
}

}  // namespace zurn::containers
