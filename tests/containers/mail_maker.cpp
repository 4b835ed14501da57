/*
 * Builds mail text for the container tests by plain string joining. Base64 and QuotedPrintable
 * encode attachment bytes into CRLF-ended lines, Attachment wraps one encoded body as a part, and
 * Mail puts parts after a text part and closes the boundary. Mbox joins finished messages, each
 * under an LF-ended "From " separator line.
 */
#include "tests/containers/mail_maker.h"

#include <cstdio>
#include <cstring>

namespace zurn::test {

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes become four digits; a short last group is padded, so one byte gives two digits and
  // "==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[n >> 18 & 63];
    out += kDigits[n >> 12 & 63];
    out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    // The group starting at byte 54 of each 57 ends a line, so lines hold 76 digits.
    if (i % 57 == 54) out += "\r\n";
  }
  return out + "\r\n";
}

std::string QuotedPrintable(const std::vector<uint8_t>& bytes) {
  std::string out;
  size_t column = 0;
  for (const uint8_t b : bytes) {
    // Room for "=XX" and its terminator.
    char piece[4];
    // Only printable ASCII other than '=' stays literal; space, CR, LF and high bytes become =XX.
    if (b >= 33 && b <= 126 && b != '=') {
      piece[0] = static_cast<char>(b);
      piece[1] = 0;
    } else {
      std::snprintf(piece, sizeof piece, "=%02X", b);
    }
    // A soft break "=\r\n" comes first when the piece would pass column 72; at column 71, "=0A"
    // gives 74, so it starts a new line.
    if (column + std::strlen(piece) > 72) {
      out += "=\r\n";
      column = 0;
    }
    out += piece;
    column += std::strlen(piece);
  }
  return out + "\r\n";
}

std::string Attachment(const std::string& boundary, const std::string& name, const std::string& encoding,
                       const std::string& body) {
  // The body is appended as given; Base64 and QuotedPrintable end in CRLF, so the next "--"
  // boundary starts its own line.
  return "--" + boundary + "\r\nContent-Type: application/msword; name=\"" + name +
         "\"\r\nContent-Transfer-Encoding: " + encoding + "\r\nContent-Disposition: attachment; filename=\"" + name +
         "\"\r\n\r\n" + body;
}

std::string Mail(const std::string& subject, const std::string& parts, const std::string& boundary) {
  // The subject is reused as the local part of Message-ID, so it must fit there.
  return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject +
         "\r\nDate: Mon, 3 Mar 1997 10:00:00 +0000\r\nMessage-ID: <" + subject +
         "@example.org>\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary +
         "\"\r\n\r\nThis is a multi-part message.\r\n--" + boundary +
         "\r\nContent-Type: text/plain\r\n\r\nSee the attachment.\r\n" + parts + "--" + boundary + "--\r\n";
}

std::string Mbox(const std::vector<std::string>& messages) {
  std::string out;
  // Separators end in LF while messages use CRLF; a blank LF line follows each message.
  for (const std::string& m : messages) out += "From ann@example.org Mon Mar  3 10:00:00 1997\n" + m + "\n";
  return out;
}

}  // namespace zurn::test
