/*
 * Loads the mail readers from a shared module beside the program on first use, and forwards
 * ReadMail and ReadMbox to it. Module() finds the program's own path through /proc/self/exe,
 * builds the module's path and loads it once for the whole process. Its result, either readers or
 * an error, is kept for every later call. When loading failed, each mail or mbox file ends as
 * Damaged with that error, so the container check reports the file as not checked rather than
 * clean.
 */
#include "engine/containers/mail_module.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

#include "engine/containers/known_readers.h"
#include "engine/containers/mail_headers.h"
#include "engine/containers/mail_reader.h"

namespace zurn::containers {
namespace {

using Entry = const MailReaders* (*)(int interfaceVersion, const MailHost* host);

// This is the one service the module calls back into: ReadMember, which judges a part by every
// registered reader.
const MailHost kHost{ReadMember};

// Loaded once, by the first reader that needs it; a module that cannot be
// loaded is not tried again, and every mail file says why it was not read.
struct LoadedModule {
  const MailReaders* readers = nullptr;
  std::string error;
};

const LoadedModule& Module() {
  static LoadedModule loaded;
  static std::once_flag once;
  // call_once makes concurrent first callers wait for a single load; a failure is kept and never
  // retried.
  std::call_once(once, [] {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
      loaded.error = "the program's own place is unknown: " + ec.message();
      return;
    }
    loaded.readers = LoadMailModule(MailModulePath(self.parent_path()), loaded.error);
  });
  return loaded;
}

ReadOutcome NotLoaded() { return {ReadStatus::Damaged, "the mail reader can not be loaded: " + Module().error}; }

}  // namespace

std::filesystem::path MailModulePath(const std::filesystem::path& programDirectory) {
  // For example, a program in dir/bin looks for dir/bin/../lib/zurn/zurn-mail.so; the path is not
  // normalised.
  return programDirectory / ".." / "lib" / "zurn" / kMailModuleFile;
}

const MailReaders* LoadMailModule(const std::filesystem::path& path, std::string& error) {
  if (!path.is_absolute()) {
    error = path.string() + ": not an absolute path";
    return nullptr;
  }
  // Kept loaded for the rest of the run (its readers may be running).
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : path.string();
    return nullptr;
  }
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kMailModuleEntry));
  const MailReaders* readers = entry != nullptr ? entry(kMailModuleInterface, &kHost) : nullptr;
  // A missing entry, a null answer for this interface version, or a missing reader each unload the
  // module again and leave readers null.
  if (readers == nullptr || readers->mail == nullptr || readers->mbox == nullptr) {
    error = path.string() + ": not the mail reader of this program's build";
    ::dlclose(handle);
    return nullptr;
  }
  return readers;
}

ReadOutcome ReadMail(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  const MailReaders* readers = Module().readers;
  // With no module, every mail file gives Damaged with the load error instead of being passed
  // over.
  return readers != nullptr ? readers->mail(source, budget, visit) : NotLoaded();
}

ReadOutcome ReadMbox(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit) {
  const MailReaders* readers = Module().readers;
  return readers != nullptr ? readers->mbox(source, budget, visit) : NotLoaded();
}

const ContainerReader kMailReader{"mail", LooksLikeMail, ReadMail};
const ContainerReader kMboxReader{"mbox", LooksLikeMbox, ReadMbox};

}  // namespace zurn::containers
