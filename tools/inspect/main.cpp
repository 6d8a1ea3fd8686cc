#include "model/ml_model_service.h"
#include "platform/examination_folder.h"
#include "platform/memory_tuning.h"
#include "tools/inspect/command.h"

#include <QFile>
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

// The GUI application reads the platform's runtime folder as it starts; without XDG_RUNTIME_DIR the
// toolkit would make one of its own in the shared temporary folder (runtime-<user>), outside the
// program's folders. It gets this run's own folder instead (0700, removed at the end, or by the
// program's next start when this process is killed). Nothing is written into it.
class OwnRuntimeFolder {
public:
    OwnRuntimeFolder() {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            return;
        try {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(oravel::examinationPicturesFolder()));
            made_ = true;
        } catch (const std::exception&) {
            // Without a temporary folder the toolkit has none to fall back on either.
        }
    }
    ~OwnRuntimeFolder() {
        if (made_)
            oravel::removeExaminationPicturesFolder();
    }
    OwnRuntimeFolder(const OwnRuntimeFolder&) = delete;
    OwnRuntimeFolder& operator=(const OwnRuntimeFolder&) = delete;

private:
    bool made_ = false;
};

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
    const bool draws = !args.empty() && args[0] == "report";
    const std::unique_ptr<OwnRuntimeFolder> runtime = draws ? std::make_unique<OwnRuntimeFolder>() : nullptr;
    const std::unique_ptr<QCoreApplication> app = draws ? std::make_unique<QGuiApplication>(argc, argv)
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
