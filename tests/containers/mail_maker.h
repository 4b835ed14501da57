#pragma once
// Writes mail for the container tests: messages with attachments in the
// common transfer encodings, and mailboxes of them.

#include <cstdint>
#include <string>
#include <vector>

namespace zurn::test {

std::string Base64(const std::vector<uint8_t>& bytes);
std::string QuotedPrintable(const std::vector<uint8_t>& bytes);

// One part of a multipart/mixed body with boundary `boundary`.
std::string Attachment(const std::string& boundary, const std::string& name, const std::string& encoding,
                       const std::string& body);

// A message with a text part followed by `parts` (made with Attachment).
std::string Mail(const std::string& subject, const std::string& parts, const std::string& boundary = "b1");

// An mbox of the messages, each after its "From " separator line.
std::string Mbox(const std::vector<std::string>& messages);

}  // namespace zurn::test
