#pragma once
// The data file on disk: opened for reading and writing, created when
// missing. Only its first 400 bytes are read and written; anything after them
// stays as it was.

#include <string>

#include "daygate/day_slots.h"

namespace zurn {

class DataFile {
 public:
  DataFile() = default;
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Opens the file, or creates it when it cannot be opened.
  bool Open(const std::string& name);
  // Reads up to 400 bytes into an all-zero buffer; a short or unreadable
  // file leaves the rest zero.
  SlotBytes ReadSlots();
  // Writes the 400 bytes from the start of the file; errors go unreported.
  void WriteSlots(const SlotBytes& bytes);
  void Close();

 private:
  int fd_ = -1;
};

}  // namespace zurn
