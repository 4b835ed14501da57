#pragma once
// Whether a file's first bytes are a mail message (.eml, or a single-file web
// page, which is a MIME message too) or an mbox mailbox. Judged by the header
// block alone and cautiously: a text file that merely starts with "Note:" or
// "From " is no mail.

#include <cstdint>
#include <span>

namespace zurn::containers {

bool LooksLikeMail(std::span<const uint8_t> head);
bool LooksLikeMbox(std::span<const uint8_t> head);

}  // namespace zurn::containers
