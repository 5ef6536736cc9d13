// transfer_cli ARGS: the command line's import and export on their own, with no display.
#include "app/command_line.h"
#include "transfer/transfer_command.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const cw::CommandLine command = cw::parseCommandLine(QCoreApplication::arguments().mid(1));
    if (command.action != cw::CommandLine::Action::Transfer) {
        err << command.error << '\n';
        return 1;
    }
    return cw::runTransferCommand(command.transfer, out, err);
}
