#include "HelpText.h"

#include "ProgramCommandLine.h"

namespace {

const char* const Overview = R"(Usage: tervalo-cli COMMAND [OPTIONS]

Reads and programs the one-wire thermometer on a serial port, and logs its
readings, with no window: on a terminal, from scripts or as a service.

Commands:
  ports                  COM1..COM4: the device behind each, and whether it is free
  read --port COMn       the chip's thresholds, output polarity and start-up mode
  program --port COMn --th T --tl T
                         write the thresholds; the chip starts as a thermostat
  one-wire --port COMn   make the chip start in one-wire mode again
  measure --port COMn    a reading about every 10.5 s, printed and logged

Every command takes --json (output for scripts), --help and --version;
'tervalo-cli COMMAND --help' tells more about one.

Exit status: 0 done; 1 the port, the chip or the log failed, or the answer
was no; 2 the command line is wrong (nothing was touched).
)";

const char* const Ports = R"(Usage: tervalo-cli ports [--json]

Lists COM1..COM4 with the device each name maps to, and whether the port is
free, held (and by which process) or unusable (and why). Checking a port
never opens it, so the chip's supply stays as it is.

  --json   one JSON array, an object per port: port, device, state ("free",
           "held", "unusable", or "unavailable" from a serial library that
           cannot tell more), pid and reason where known
)";

const char* const Read = R"(Usage: tervalo-cli read --port COMn [--json]

Reads the chip's non-volatile settings: both thresholds in degrees and as
register bytes (TH: the output goes high there, TL: it goes low), the
output's polarity, and whether the chip starts as a thermostat or in
one-wire mode. A chip running as a thermostat does not answer until
'tervalo-cli one-wire' brings it back.

  --port COMn   COM1, COM2, COM3 or COM4
  --json        one JSON object: port, th and tl (degrees), thByte and
                tlByte, status, polarity ("high" or "low"), startup
                ("thermostat" or "one-wire")

Exits with 1 and "Device is not found on COMn." when no chip answers.
)";

const char* const Program = R"(Usage: tervalo-cli program --port COMn --th T --tl T [--yes] [--json]

Writes both thresholds and the output polarity they give, and makes the chip
start as a stand-alone thermostat at its next power-up, as the window's
Thermostat command does: a chip running as a thermostat is first brought
back to one-wire mode, and what was written is read back and checked.

  --port COMn   COM1, COM2, COM3 or COM4
  --th T        where the output goes high, in degrees
  --tl T        where the output goes low, in degrees
                T as the window's fields take it: decimal from -128 to 127
                (also $19 or 0x19), or hexadecimal ending in H (19H, F6H)
  --yes         write without asking; needed when standard input is not a
                terminal
  --json        what the chip holds afterwards, as 'read --json' gives it
)";

const char* const OneWire = R"(Usage: tervalo-cli one-wire --port COMn [--yes] [--json]

Makes the chip start in one-wire mode again at its next power-up, keeping its
output polarity, as the window's 1-Wire command does: a chip running as a
thermostat is first brought back, and the new setting is read back and
checked.

  --port COMn   COM1, COM2, COM3 or COM4
  --yes         go ahead without asking; needed when standard input is not
                a terminal
  --json        what the chip holds afterwards, as 'read --json' gives it
)";

const char* const Measure = R"(Usage: tervalo-cli measure --port COMn [--log FILE] [--count N] [--json]

Measures as the window's Start does, about one reading every 10.5 s. Each
reading is printed on standard output and appended to the log as one line
("14.03.2005 12:30:05 23") under the lock Averlin takes to read it; a reading
that meets it held by a report waits and goes in before the next one. A log
has one writer at a time: while the window or another measure writes it,
measure is refused at once with exit status 1. Ctrl-C (SIGINT) or SIGTERM
stops the run between two bus operations, never half-way through a line, with
exit status 0, after writing the readings still waiting (it waits up to 20 s
for the log).

  --port COMn   COM1, COM2, COM3 or COM4
  --log FILE    append to FILE, which is created when it does not exist
                (also when it goes missing during the run). Without --log,
                readings go to История.txt in the working directory only
                while that file exists, as in the window: it is never
                created there.
  --count N     stop after N readings
  --json        one JSON object per reading and line: port, time (ISO 8601
                with the UTC offset), temperature, line (as logged), and
                log: "written", "waiting" (for a reader to let go),
                "off" (no log) or "failed" (with logError)

Exits with 1 when the port or the chip is not there at the start, when the
port goes away, or when a reading could not be logged.
)";

}  // namespace

QString HelpText::For(std::optional<CliCommand> command)
{
    if (!command)
        return QString::fromUtf8(Overview);
    switch (*command) {
    case CliCommand::Ports:
        return QString::fromUtf8(Ports);
    case CliCommand::Read:
        return QString::fromUtf8(Read);
    case CliCommand::Program:
        return QString::fromUtf8(Program);
    case CliCommand::OneWire:
        return QString::fromUtf8(OneWire);
    case CliCommand::Measure:
        return QString::fromUtf8(Measure);
    }
    return QString::fromUtf8(Overview);
}

QString HelpText::Synopsis(std::optional<CliCommand> command)
{
    // "Usage: tervalo-cli read --port COMn [--json]": the words after the
    // program's and the command's names.
    const QString usage = For(command).section(u'\n', 0, 0);
    const int skipped = command ? 3 : 2;
    return usage.section(u' ', skipped);
}

QString HelpText::Version()
{
    return QString::fromStdString(ProgramCommandLine::VersionText("tervalo-cli"));
}
