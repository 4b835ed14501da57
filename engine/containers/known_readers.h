#pragma once
// The readers of this library, one per kind, each defined in its own file.

#include "engine/containers/container_reader.h"

namespace zurn::containers {

extern const ContainerReader kActiveMimeReader;   // .mso blobs: a header, then zlib
extern const ContainerReader kOfficeXmlReader;    // Word 2003 XML and Flat OPC XML: base64 parts (a module)
extern const ContainerReader kRtfReader;          // OLE objects in RTF
extern const ContainerReader kPowerPointReader;   // zlib storages in PowerPoint 97-2003 records
extern const ContainerReader kPackagerReader;     // OLE Packager objects in a compound file
extern const ContainerReader kOutlookMsgReader;   // attachments of an Outlook message
extern const ContainerReader kExcel4MacroReader;  // Excel 4.0 macro sheets of a BIFF5/BIFF8 workbook
extern const ContainerReader kSylkReader;         // Excel 4.0 macro sheets saved as SYLK text
// Archives and compressed files (archive_kinds.cpp, read in a module), each kind by its own first bytes.
extern const ContainerReader kTarReader;
extern const ContainerReader k7zReader;
extern const ContainerReader kCabReader;
extern const ContainerReader kRarReader;
extern const ContainerReader kCpioReader;
extern const ContainerReader kCompressedReader;  // gzip, bzip2, xz, lzip, zstd, lz4, compress
// Word 2003 XML and Flat OPC XML by their first bytes (office_xml_kind.cpp).
bool LooksLikeOfficeXml(std::span<const uint8_t> head);
// Mail (mail_reader.cpp): a message, a single-file web page, an mbox mailbox.
extern const ContainerReader kMailReader;
extern const ContainerReader kMboxReader;

}  // namespace zurn::containers
