// The mail reader, built as the module zurn-mail.so (see reader_module.h).
// GMime parses from a stream over the FileIO (a stdio cookie stream, so
// GMime's own file stream and its windows on it work unchanged); the parser
// keeps parts as windows on the file, so only the part being read is
// decoded, chunk by chunk, under the budget.

#include <gmime/gmime.h>
#include <stdio.h>

#include <memory>
#include <mutex>
#include <string>

#include "engine/containers/reader_module_entry.h"
#include "engine/containers/mail_structure.h"

namespace zurn::containers {

namespace {

// GMime needs g_mime_init before any parser; call_once runs it once even when several threads open
// mail at the same time.
void InitialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// --- the FileIO as a stdio stream ---

ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
  // A negative Read becomes -1, the error value stdio expects; 0 means end of file.
  const int64_t got = static_cast<FileIO*>(cookie)->Read(buffer, size);
  return got < 0 ? -1 : static_cast<ssize_t>(got);
}

int CookieSeek(void* cookie, off64_t* offset, int whence) {
  auto* io = static_cast<FileIO*>(cookie);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(io->Tell());
  if (whence == SEEK_END) base = io->Size();
  // SEEK_SET keeps base 0, and a target before the file's start is refused: at base 10, offset -20
  // fails while offset -4 gives 6.
  if (base < 0 || (*offset < 0 && -*offset > base)) return -1;
  const int64_t target = base + *offset;
  if (!io->Seek(static_cast<uint64_t>(target))) return -1;
  *offset = target;
  return 0;
}

template <typename T>
struct GUnref {
  // Null pointers are tolerated, so a GPtr filled from a call that returned null can still be
  // destroyed.
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

struct OptionsFree {
  void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

// What the parser warned of that may have cost us content.
struct ParseTrouble {
  std::string first;
  // Only warnings that may lose content are recorded; every other code returns at default, and
  // only the first recorded one is kept.
  static void Warn(gint64, GMimeParserWarning code, const gchar*, gpointer data) {
    const char* what = nullptr;
    switch (code) {
      case GMIME_WARN_TRUNCATED_MESSAGE: what = "truncated message"; break;
      case GMIME_WARN_MALFORMED_MULTIPART: what = "a multipart without parts"; break;
      case GMIME_WARN_MALFORMED_MESSAGE: what = "malformed message"; break;
      case GMIME_CRIT_MULTIPART_WITHOUT_BOUNDARY: what = "a multipart without a boundary"; break;
      case GMIME_CRIT_NESTING_OVERFLOW: what = "parts nested too deeply"; break;
      case GMIME_CRIT_PART_WITHOUT_HEADERS_OR_CONTENT: what = "a part without headers or content"; break;
      case GMIME_CRIT_INVALID_HEADER_NAME: what = "an invalid header"; break;
      default: return;
    }
    auto* trouble = static_cast<ParseTrouble*>(data);
    if (trouble->first.empty()) trouble->first = what;
  }
};

// A parser over the whole file, with its options and the warnings it gave.
struct Parser {
  GPtr<GMimeParser> parser;
  std::unique_ptr<GMimeParserOptions, OptionsFree> options;
  // Open hands the warning callback this field's address, so a Parser must stay where it is once
  // opened.
  ParseTrouble trouble;

  bool Open(FileIO& io, GMimeFormat format) {
    InitialiseOnce();
    // Earlier readers may have moved the file, so the parser starts reading from its beginning.
    if (!io.Seek(0)) return false;
    // No write or close function is given: closing the FILE leaves the FileIO open, and the stream
    // stays read-only.
    FILE* file = fopencookie(&io, "r", cookie_io_functions_t{CookieRead, nullptr, CookieSeek, nullptr});
    if (file == nullptr) return false;
    GPtr<GMimeStream> stream(g_mime_stream_file_new(file));  // owns the FILE from here
    parser.reset(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), format);
    options.reset(g_mime_parser_options_new());
    g_mime_parser_options_set_warning_callback(options.get(), &ParseTrouble::Warn, &trouble);
    return true;
  }
};

// For example, "images/a/report.doc" or "a\b\report.doc" gives "report.doc", while a location
// ending in a slash is kept whole.
std::string LastSegment(const char* location) {
  std::string text(location);
  const size_t cut = text.find_last_of("/\\");
  return cut == std::string::npos || cut + 1 == text.size() ? text : text.substr(cut + 1);
}

class MessageWalk {
 public:
  MessageWalk(ContainerBudget& budget, const InnerVisitor& visit) : budget_(budget), visit_(visit) {}

  // Walks one message; false when the walk must end (outcome says why).
  bool Message(GMimeMessage* message, const std::string& prefix) {
    // Part numbers restart for each message; a nested message saves and restores the outer count
    // around its own walk.
    partIndex_ = 0;
    GMimeObject* body = g_mime_message_get_mime_part(message);
    // A message with no body has nothing to hand over, and the walk goes on.
    return body == nullptr || Object(body, prefix);
  }

  ReadOutcome outcome;

 private:
  bool Object(GMimeObject* object, const std::string& prefix) {
    // An encrypted multipart is noted but returns true, so the mail's other parts are still read.
    if (GMIME_IS_MULTIPART_ENCRYPTED(object)) return Encrypted(prefix);
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i) {
        // Parts of a multipart keep the same prefix; only attached messages add a path level.
        if (!Object(g_mime_multipart_get_part(multipart, i), prefix)) return false;
      }
      return true;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (inner == nullptr) return true;
      // Each attached message counts as one level of nesting in the budget, and the Leave below
      // balances it once the inner walk returns.
      if (!budget_.Enter()) return Stop(ReadStatus::OverLimit, budget_.reason());
      const char* filename = g_mime_object_get_content_disposition_parameter(object, "filename");
      // For example, an attached message with filename fwd.eml under prefix "" names its parts
      // "fwd.eml/part 1" and so on; without a filename the prefix is "message/".
      const std::string name = prefix + (filename != nullptr && *filename ? filename : "message") + "/";
      const uint32_t savedIndex = partIndex_;
      const bool go_on = Message(inner, name);
      partIndex_ = savedIndex;
      budget_.Leave();
      return go_on;
    }
    // Only enveloped S/MIME data is treated as encrypted; other PKCS#7 types go on to the part
    // test below.
    if (GMIME_IS_APPLICATION_PKCS7_MIME(object) &&
        g_mime_application_pkcs7_mime_get_smime_type(GMIME_APPLICATION_PKCS7_MIME(object)) ==
            GMIME_SECURE_MIME_TYPE_ENVELOPED_DATA) {
      return Encrypted(prefix);
    }
    if (GMIME_IS_PART(object)) return Part(GMIME_PART(object), prefix);
    return true;
  }

  bool Part(GMimePart* part, const std::string& prefix) {
    // The index is taken before any test, so a part without content still uses a number and is
    // checked against the budget's part limit.
    const uint32_t index = partIndex_++;
    if (!budget_.AllowPart(index)) return Stop(ReadStatus::OverLimit, budget_.reason());
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr) return true;
    GMimeStream* raw = g_mime_data_wrapper_get_stream(content);
    if (raw == nullptr || g_mime_stream_reset(raw) != 0) return true;
    // The filter stream reads from raw; with no filter added, 7bit, 8bit and binary content passes
    // through as it is.
    GPtr<GMimeStream> decoded(g_mime_stream_filter_new(raw));
    const GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
    if (encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE ||
        encoding == GMIME_CONTENT_ENCODING_UUENCODE) {
      // FALSE asks the filter to decode, not to encode.
      GPtr<GMimeFilter> filter(g_mime_filter_basic_new(encoding, FALSE));
      g_mime_stream_filter_add(GMIME_STREAM_FILTER(decoded.get()), filter.get());
    }

    std::string name;
    if (const char* filename = g_mime_part_get_filename(part); filename != nullptr && *filename) {
      name = filename;
    } else if (const char* location = g_mime_part_get_content_location(part); location != nullptr && *location) {
      name = LastSegment(location);
    } else {
      // Numbers are 1-based, so the third unnamed part of a message is "part 3".
      name = "part " + std::to_string(index + 1);
    }

    MemberSource source;
    GMimeStream* stream = decoded.get();
    // Both lambdas capture raw stream pointers, which are valid only while decoded and the part
    // live, that is, until readMember returns.
    source.read = [stream](uint8_t* buffer, size_t count) -> int64_t {
      const ssize_t got = g_mime_stream_read(stream, reinterpret_cast<char*>(buffer), count);
      return got < 0 ? -1 : got;
    };
    const gint64 start = raw->bound_start;
    // This reports how many encoded bytes of the part have been consumed, as opposed to decoded
    // bytes read: at 1500 after a start of 1000 it gives 500, and before the start it gives 0.
    source.storedSoFar = [raw, start] {
      const gint64 at = g_mime_stream_tell(raw);
      return at > start ? static_cast<uint64_t>(at - start) : 0;
    };
    switch (module::Host().readMember(prefix + name, source, budget_, visit_)) {
      case MemberResult::Handed:
      case MemberResult::Skipped:
        return true;
      case MemberResult::Stopped:
        return Stop(ReadStatus::Stopped, {});
      case MemberResult::OverLimit:
        return Stop(ReadStatus::OverLimit, budget_.reason());
      case MemberResult::Damaged:
        // Damage in one part is noted only if nothing was noted before, and the walk continues
        // with the next part.
        if (outcome.status == ReadStatus::Done) outcome = {ReadStatus::Damaged, "damaged mail: " + prefix + name};
        return true;
    }
    return true;
  }

  bool Encrypted(const std::string& prefix) {
    // The first problem noted is kept, whereas Stop overwrites any earlier note because it ends
    // the walk.
    if (outcome.status == ReadStatus::Done) {
      outcome = {ReadStatus::Encrypted, "encrypted message" + (prefix.empty() ? "" : " " + prefix)};
    }
    return true;
  }

  bool Stop(ReadStatus status, std::string reason) {
    outcome = {status, std::move(reason)};
    return false;
  }

  ContainerBudget& budget_;
  const InnerVisitor& visit_;
  uint32_t partIndex_ = 0;
};

// The parser's warnings count as damage unless the walk ended otherwise.
ReadOutcome Finish(MessageWalk& walk, const ParseTrouble& trouble, const std::string& where) {
  // For example, a walk that finished after a truncated-message warning gives Damaged with
  // "damaged mail: truncated message", while an Encrypted or OverLimit outcome is kept over any
  // warning.
  if (walk.outcome.status == ReadStatus::Done && !trouble.first.empty()) {
    return {ReadStatus::Damaged, "damaged mail: " + where + trouble.first};
  }
  return walk.outcome;
}

ReadOutcome Overstructured(ContainerBudget& budget, uint64_t maxLines, const std::string& where) {
  // Refuse hands this reason to the budget, and the outcome repeats budget.reason().
  budget.Refuse(where + "more than " + std::to_string(maxLines) + " header and boundary lines in one message");
  return {ReadStatus::OverLimit, budget.reason()};
}

ReadOutcome ReadMail(FileIO& io, ContainerBudget& budget, const InnerVisitor& visit) {
  const uint64_t maxLines = MaxStructureLines(budget.limits().maxPartsPerContainer);
  // The structure is counted before GMime parses anything, so an oversized message is refused
  // without ever being built.
  if (FirstOverstructuredMessage(io, /*mbox=*/false, maxLines)) return Overstructured(budget, maxLines, "");
  Parser parser;
  if (!parser.Open(io, GMIME_FORMAT_MESSAGE)) return {ReadStatus::Damaged, "the mail can not be read"};
  GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.parser.get(), parser.options.get()));
  if (!message) return {ReadStatus::Damaged, "damaged mail: no message"};
  MessageWalk walk(budget, visit);
  // The walk's return value is not needed, because its outcome already holds why it ended.
  walk.Message(message.get(), "");
  return Finish(walk, parser.trouble, "");
}

ReadOutcome ReadMbox(FileIO& io, ContainerBudget& budget, const InnerVisitor& visit) {
  const uint64_t maxLines = MaxStructureLines(budget.limits().maxPartsPerContainer);
  // This holds the index of the first message over the line limit, if any; messages before it are
  // still read.
  const std::optional<uint32_t> overstructured = FirstOverstructuredMessage(io, /*mbox=*/true, maxLines);
  Parser parser;
  if (!parser.Open(io, GMIME_FORMAT_MBOX)) return {ReadStatus::Damaged, "the mailbox can not be read"};
  MessageWalk walk(budget, visit);
  std::string firstTrouble;
  for (uint32_t index = 0; !g_mime_parser_eos(parser.parser.get()); ++index) {
    const std::string prefix = "message " + std::to_string(index + 1) + "/";
    // A nullopt never equals an index, so without an overstructured message this never fires.
    if (overstructured == index) return Overstructured(budget, maxLines, prefix);
    GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.parser.get(), parser.options.get()));
    if (!message) {
      // A mailbox whose first message cannot be built is damaged; a failure later on is taken as
      // the end of the mailbox.
      if (index == 0) return {ReadStatus::Damaged, "damaged mailbox: no message"};
      break;
    }
    // Each message counts as one part of the mailbox against the budget.
    if (!budget.AllowPart(index)) return {ReadStatus::OverLimit, budget.reason()};
    // The parser's first warning is kept only once, prefixed with the message being built when it
    // is first seen.
    if (!parser.trouble.first.empty() && firstTrouble.empty()) firstTrouble = prefix + parser.trouble.first;
    if (!walk.Message(message.get(), prefix)) return walk.outcome;
  }
  // As in Finish, a warning becomes Damaged only when nothing else ended or marked the walk.
  if (walk.outcome.status == ReadStatus::Done && !firstTrouble.empty()) {
    return {ReadStatus::Damaged, "damaged mailbox: " + firstTrouble};
  }
  return walk.outcome;
}

}  // namespace

}  // namespace zurn::containers

ZURN_READER_MODULE({"mail", zurn::containers::ReadMail}, {"mbox", zurn::containers::ReadMbox})
