#include "daygate/runner.h"

#include "daygate/command_line.h"
#include "daygate/cp437.h"
#include "daygate/data_file.h"
#include "daygate/interpreter.h"
#include "daygate/messages.h"
#include "daygate/notice.h"

namespace zurn {

int RunDayGate(std::string_view commandTail, const DayGateServices& services) {
  auto show = [&](std::string_view cp437) { services.write(Cp437ToUtf8(cp437)); };
  // Errors end with a line end of their own, so the shell prompt starts on a new line.
  auto fail = [&](std::string_view cp437) {
    std::string text = Cp437ToUtf8(cp437);
    if (!text.ends_with('\n')) text += '\n';
    services.writeError(text);
    return kExitError;
  };

  const std::optional<DayGateCommand> parsed = ParseCommandLine(commandTail);
  if (!parsed) return fail(kSyntaxMessage);

  DataFile file;
  if (!file.Open(parsed->dataFileName)) return fail(kOpenErrorMessage);
  SlotBytes slots = file.ReadSlots();
  const CalendarDate today = services.today();
  if (!IsRunDue(ReadSlot(slots, parsed->dayCount), parsed->dayCount, today)) {
    return kExitDone;  // the file stays untouched
  }

  // Recorded before the command runs: a command that fails still counts as run.
  WriteSlot(slots, parsed->dayCount, today);
  file.WriteSlots(slots);
  file.Close();

  show(BuildNotice(parsed->command));
  services.wait();

  const std::string interpreter = ChooseInterpreter(services.comspec());
  if (!services.runInterpreter(interpreter, parsed->command)) return fail(kStartErrorMessage);
  return kExitDone;
}

}  // namespace zurn
