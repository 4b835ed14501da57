// Drives, per-drive current directories and the mapping of DOS paths onto
// host paths.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

#include "platform/dos_services.h"

namespace zurn {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal lengths, then byte by byte with only ASCII letters folded: "Docs" equals "DOCS", but two
// names that differ in a non-ASCII letter never match.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperLetter(a[i]) != UpperLetter(b[i])) return false;
  }
  return true;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Drops trailing slashes but keeps a lone root: "/tmp/c//" becomes "/tmp/c", and both "" and "/"
// become "/".
std::string NormalizeFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) folder = "/";
  return folder;
}

// The entry of a folder that equals name when case is ignored; the first in
// byte order when several do, so that the choice does not depend on the
// directory's order.
std::optional<std::string> FindIgnoringCase(const std::string& folder, const std::string& name) {
  // An unreadable folder gives nullopt, the same as no match, so Resolve then fails the whole
  // path.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(dir)) {
    std::string candidate = entry->d_name;
    // Keeps the smallest matching name in byte order, whatever order readdir returns the entries
    // in.
    if (EqualsIgnoringCase(candidate, name) && (!best || candidate < *best)) best = candidate;
  }
  ::closedir(dir);
  return best;
}

// Backslash-joined with no leading separator: {"HOME","ANNA"} gives "HOME\ANNA", and no components
// give "".
std::string JoinDos(const std::vector<std::string>& components) {
  std::string out;
  for (const auto& c : components) {
    if (!out.empty()) out += '\\';
    out += c;
  }
  return out;
}

// The components of an absolute host path, "." and ".." applied lexically.
std::vector<std::string> HostComponents(const std::string& hostPath) {
  std::vector<std::string> components;
  size_t pos = 0;
  // Running to pos == size reads the part after the last slash: "/a/./b/../c" yields {"a","c"},
  // and ".." at the root pops nothing.
  while (pos <= hostPath.size()) {
    size_t slash = hostPath.find('/', pos);
    if (slash == std::string::npos) slash = hostPath.size();
    std::string part = hostPath.substr(pos, slash - pos);
    if (part == "..") {
      if (!components.empty()) components.pop_back();
    } else if (!part.empty() && part != ".") {
      components.push_back(part);
    }
    pos = slash + 1;
  }
  return components;
}

// The host path's components below a drive's folder, when it lies inside it.
std::optional<std::vector<std::string>> ComponentsBelow(const std::string& folder,
                                                        const std::string& hostPath) {
  std::vector<std::string> base = HostComponents(folder);
  std::vector<std::string> path = HostComponents(hostPath);
  // The prefix is compared component by component, so a folder "/tmp/c" does not hold "/tmp/cd/x".
  // The comparison is purely textual and no link is resolved; the host path equal to the folder
  // gives an empty result, the drive's root.
  if (path.size() < base.size() || !std::equal(base.begin(), base.end(), path.begin())) return std::nullopt;
  std::vector<std::string> below(path.begin() + static_cast<std::ptrdiff_t>(base.size()), path.end());
  // A host name holding a backslash has no DOS form.
  for (const auto& name : below) {
    if (name.find('\\') != std::string::npos) return std::nullopt;
  }
  return below;
}

std::string ProcessWorkingDirectory() {
  // Starts at PATH_MAX + 1 bytes and doubles on ERANGE, for at most eight tries. Any other error,
  // or running out of tries, gives "", which callers read as no working directory.
  std::vector<char> buffer(PATH_MAX + 1);
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return {};
}

}  // namespace

DosServices::DosServices(std::map<char, std::string> drives, char startDrive)
    : currentDrive_(UpperLetter(startDrive)) {
  // Keys are folded to upper case. Should 'c' and 'C' both be given, 'c' sorts after 'C' in the
  // map, so its folder wins.
  for (auto& [letter, folder] : drives) drives_[UpperLetter(letter)] = NormalizeFolder(folder);
  std::string cwd = ProcessWorkingDirectory();
  for (const auto& [letter, folder] : drives_) {
    std::optional<std::vector<std::string>> below;
    // Without a readable working directory, or when the drive's folder does not hold it, the drive
    // starts at its root.
    if (!cwd.empty()) below = ComponentsBelow(folder, cwd);
    currentDirectories_[letter] = below ? *below : std::vector<std::string>{};
  }
}

DosServices DosServices::HostDefault() { return DosServices({{'C', "/"}}, 'C'); }

// Counts from A = 0, so drive C gives 2.
int DosServices::CurrentDrive() const { return currentDrive_ - 'A'; }

bool DosServices::SelectDrive(int drive) {
  if (drive < 0 || drive >= 26) return false;
  char letter = static_cast<char>('A' + drive);
  // An unmapped letter is refused and leaves the current drive as it was.
  if (!drives_.contains(letter)) return false;
  currentDrive_ = letter;
  return true;
}

std::vector<char> DosServices::Drives() const {
  std::vector<char> letters;
  for (const auto& entry : drives_) letters.push_back(entry.first);
  return letters;
}

std::optional<std::string> DosServices::CurrentDirectory(int drive) const {
  if (drive < 0 || drive >= 26) return std::nullopt;
  auto it = currentDirectories_.find(static_cast<char>('A' + drive));
  if (it == currentDirectories_.end()) return std::nullopt;
  return JoinDos(it->second);
}

std::optional<DosServices::ParsedPath> DosServices::Parse(const std::string& dosPath) const {
  ParsedPath parsed;
  parsed.drive = currentDrive_;
  std::string rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    // Only a colon in second place marks a drive; "d:" selects drive D.
    parsed.drive = UpperLetter(rest[0]);
    rest.erase(0, 2);
  }
  auto current = currentDirectories_.find(parsed.drive);
  // An unmapped drive letter fails the parse.
  if (current == currentDirectories_.end()) return std::nullopt;
  // Without a leading separator the path continues the drive's current directory: "C:DOCS" with C
  // at HOME\ANNA gives {HOME,ANNA,DOCS}, while "C:\DOCS" gives {DOCS}.
  if (rest.empty() || !IsSeparator(rest.front())) parsed.components = current->second;
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    std::string part = rest.substr(pos, end - pos);
    if (part == "..") {
      if (!parsed.components.empty()) parsed.components.pop_back();
    } else if (!part.empty() && part != ".") {
      parsed.components.push_back(part);
    }
    pos = end + 1;
  }
  return parsed;
}

std::optional<DosServices::ResolvedPath> DosServices::Resolve(const std::string& dosPath,
                                                              bool allowMissingLast) const {
  auto parsed = Parse(dosPath);
  if (!parsed) return std::nullopt;
  // A path ending in a separator names a folder, never a file to create.
  const bool createLast = allowMissingLast && !dosPath.empty() && !IsSeparator(dosPath.back());
  ResolvedPath resolved;
  resolved.drive = parsed->drive;
  resolved.host = drives_.at(parsed->drive);
  for (size_t i = 0; i < parsed->components.size(); ++i) {
    const std::string& wanted = parsed->components[i];
    bool last = i + 1 == parsed->components.size();
    struct stat st {};
    std::string name;
    // lstat does not follow a final link, so a component is found under its exact name first, even
    // when a twin differing in case also exists.
    if (::lstat(JoinHost(resolved.host, wanted).c_str(), &st) == 0) {
      name = wanted;
    } else if (last && createLast) {
      // A name to be created is used exactly as given: a twin that differs
      // only in case is another file and is never truncated in its place.
      name = wanted;
    } else if (auto found = caseFallback_ ? FindIgnoringCase(resolved.host, wanted) : std::nullopt) {
      name = *found;
    } else {
      return std::nullopt;
    }
    // Appending the on-disk name means later components are looked up under the folder's real
    // spelling.
    resolved.host = JoinHost(resolved.host, name);
    resolved.names.push_back(name);
  }
  return resolved;
}

std::optional<std::string> DosServices::ToHostPath(const std::string& dosPath, bool allowMissingLast) const {
  auto resolved = Resolve(dosPath, allowMissingLast);
  if (!resolved) return std::nullopt;
  return resolved->host;
}

std::optional<std::string> DosServices::FullPath(const std::string& dosPath) const {
  auto parsed = Parse(dosPath);
  if (!parsed) return std::nullopt;
  // Nothing on disk is consulted, so ".." is applied to text alone and the case comes from the
  // input and the stored current directory.
  return std::string(1, parsed->drive) + ":\\" + JoinDos(parsed->components);
}

bool DosServices::ChangeDirectory(const std::string& dosPath) {
  if (dosPath.empty()) return false;
  auto resolved = Resolve(dosPath, false);
  if (!resolved) return false;
  struct stat st {};
  // stat follows links, so a link to a folder may be entered; anything that is not a folder is
  // refused.
  if (::stat(resolved->host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Entering means being able to list it, as the walk will.
  DIR* dir = ::opendir(resolved->host.c_str());
  if (dir == nullptr) return false;
  ::closedir(dir);
  // Stores the on-disk names, so later relative paths through this directory resolve exactly
  // without the case fallback.
  currentDirectories_[resolved->drive] = resolved->names;
  return true;
}

std::optional<std::string> DosServices::ToDosPath(const std::string& hostPath) const {
  std::string absolute = hostPath;
  // A relative host path is taken from the process's working directory; if that cannot be read,
  // there is no DOS form.
  if (absolute.empty() || absolute.front() != '/') {
    std::string cwd = ProcessWorkingDirectory();
    if (cwd.empty()) return std::nullopt;
    absolute = JoinHost(cwd, absolute);
  }
  // The drive whose folder holds the path most closely.
  std::optional<std::string> best;
  size_t bestLength = 0;
  for (const auto& [letter, folder] : drives_) {
    auto below = ComponentsBelow(folder, absolute);
    if (!below) continue;
    // The longest mapped folder wins: with C: = "/" and D: = "/tmp/d", "/tmp/d/x" becomes "D:\x".
    // Ties keep the lower letter.
    if (!best || folder.size() > bestLength) {
      best = std::string(1, letter) + ":\\" + JoinDos(*below);
      bestLength = folder.size();
    }
  }
  return best;
}

}  // namespace zurn
