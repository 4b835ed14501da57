#pragma once
// The mail reader lives in a module of its own (zurn-mail.so), loaded the
// first time a file looks like mail: its library (GMime, with GLib, GIO and
// GPGME below it) costs every run a few milliseconds of loading otherwise,
// a third of the start-up, and most files are no mail. The module is looked
// for only beside the running program's own files, never by a search path.

#include <filesystem>
#include <string>

#include "engine/containers/container_reader.h"
#include "engine/containers/member_reader.h"

namespace zurn::containers {

// What the module hands over; both as ReadMail and ReadMbox (mail_reader.h).
struct MailReaders {
  ReadOutcome (*mail)(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit);
  ReadOutcome (*mbox)(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit);
};

// What the program lends the module: reading one part as a member, which
// decides by the registry of every reader whether the part is worth reading.
struct MailHost {
  MemberResult (*readMember)(std::string name, const MemberSource& source, ContainerBudget& budget,
                             const InnerVisitor& visit);
};

// Changed whenever MailReaders, MailHost or the types they pass change: a
// module from another build refuses to load rather than misread them.
inline constexpr int kMailModuleInterface = 1;
inline constexpr const char* kMailModuleEntry = "zurn_mail_readers";
inline constexpr const char* kMailModuleFile = "zurn-mail.so";

// The module's place for a program in `programDirectory`: ../lib/zurn/ (the
// installed tree and the build tree alike).
std::filesystem::path MailModulePath(const std::filesystem::path& programDirectory);

// Loads the module at `path` (absolute) and returns its readers, or nullptr
// with `error` saying why.
const MailReaders* LoadMailModule(const std::filesystem::path& path, std::string& error);

}  // namespace zurn::containers
