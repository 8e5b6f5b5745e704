#include "MessageBoxes.h"
#include "ProbeCommands.h"
#include "TervaloProgram.h"

#include <QApplication>

#include <cstdio>

// The program exactly as main() builds it, plus the command reader.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(TervaloProgram::Title));

    // Nobody is there to click: boxes are reported and answered at once.
    MessageBoxes::SetResponder([](const MessageBoxes::Request& request) {
        std::printf("box %s: %s", request.caption.toUtf8().constData(), request.text.toUtf8().constData());
        if (!request.detail.isEmpty())
            std::printf(" | %s", request.detail.toUtf8().constData());
        std::printf("\n");
        std::fflush(stdout);
        return request.kind == MessageBoxes::Kind::Confirm ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::Ok;
    });

    TervaloProgram program;
    ProbeCommands commands(program.Window());
    program.Window().show();
    return QApplication::exec();
}
