#pragma once
// Mail read through GMime: a single message (.eml, or a .mht/.mhtml web page,
// which is a MIME message of its own) and mbox mailboxes, every message of
// them. Each MIME part (base64, quoted-printable and uuencoded ones decoded)
// is a member; a nested message is walked into. The file is streamed: GMime
// keeps each part as a window on the file and decodes it only when read.

#include "engine/containers/container_reader.h"

namespace zurn::containers {

// A part's name is its file name (or its Content-Location's last segment, or
// "part N"); a part of an attached message follows the message's name.
ReadOutcome ReadMail(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit);

// As ReadMail, for every message of the mailbox: "message N/name".
ReadOutcome ReadMbox(FileIO& source, ContainerBudget& budget, const InnerVisitor& visit);

}  // namespace zurn::containers
