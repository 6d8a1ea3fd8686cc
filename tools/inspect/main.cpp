#include "engine/ml_model_service.h"
#include "platform/memory_tuning.h"
#include "tools/inspect/command.h"

#include <QGuiApplication>

#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>

namespace oravel::inspect {

std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> all;
    return all;
}

std::string Arguments::option(const std::string& name) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it != name)
            continue;
        if (it + 1 == args_.end())
            throw UsageError{name + " needs a value"};
        std::string value = *(it + 1);
        args_.erase(it, it + 2);
        return value;
    }
    return {};
}

bool Arguments::flag(const std::string& name) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            args_.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> Arguments::positional() const {
    for (const std::string& a : args_)
        if (a.size() > 2 && a.starts_with("--"))
            throw UsageError{"unknown option " + a};
    return args_;
}

std::int64_t parseAge(const std::string& text) {
    std::int64_t age = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), age);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || age < 0 || age > 120)
        throw UsageError{"--age needs a whole number of years from 0 to 120, got '" + text + "'"};
    return age;
}

} // namespace oravel::inspect

namespace {

void printHelp(std::ostream& out) {
    out << "usage: oravel-inspect COMMAND [ARGS]\n\n"
           "Runs Oravel's logic without the window and prints JSON on standard output.\n\n"
           "commands:\n";
    for (const auto& [name, command] : oravel::inspect::commands())
        out << "  " << name << ' ' << command.usage << "\n      " << command.summary << '\n';
}

} // namespace

int main(int argc, char** argv) {
    using namespace oravel::inspect;
    // As the application does.
    oravel::keepModelRuntimeTelemetryOff();
    oravel::keepFreedHeapMemory();
    std::vector<std::string> args(argv + 1, argv + argc);
    // Only the report draws (the PDF needs fonts, so the GUI application); the other subcommands,
    // image decoding included, need no more than the core one, which starts in a fraction of the
    // time. No window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app = !args.empty() && args[0] == "report"
                                                      ? std::make_unique<QGuiApplication>(argc, argv)
                                                      : std::make_unique<QCoreApplication>(argc, argv);

    if (args.empty()) {
        printHelp(std::cerr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printHelp(std::cout);
        return 0;
    }
    const auto found = commands().find(args[0]);
    if (found == commands().end()) {
        std::cerr << "oravel-inspect: unknown command '" << args[0] << "'\n\n";
        printHelp(std::cerr);
        return 2;
    }
    const Command& command = found->second;
    try {
        return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& e) {
        std::cerr << "oravel-inspect " << command.name << ": " << e.message << "\nusage: oravel-inspect "
                  << command.name << ' ' << command.usage << '\n';
        return 2;
    } catch (const std::bad_alloc&) {
        // What was printed before stays: the output is flushed on the way out.
        std::cerr << "oravel-inspect " << command.name << ": out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "oravel-inspect " << command.name << ": " << e.what() << '\n';
    }
    return 1;
}
