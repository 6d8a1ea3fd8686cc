#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oravel::inspect {

// Thrown for bad arguments: main prints the message and the command's usage, and exits with 2.
struct UsageError {
    std::string message;
};

struct Command {
    std::string name;
    std::string usage;   // arguments, e.g. "--eye OD|OS FILE"
    std::string summary; // one line for --help
    // Gets the arguments after the subcommand name; returns the exit code.
    std::function<int(const std::vector<std::string>& args)> run;
};

std::map<std::string, Command>& commands();

// A file-level registrar: `static const Registration reg{{"analyze", ...}};`
struct Registration {
    explicit Registration(Command command) {
        const std::string name = command.name;
        commands().emplace(name, std::move(command));
    }
};

// Small argument helpers shared by the subcommands.
class Arguments {
public:
    explicit Arguments(std::vector<std::string> args) : args_(std::move(args)) {}
    // Takes "--name VALUE" out of the list; empty when absent. UsageError when the value is missing.
    std::string option(const std::string& name);
    // Takes a flag "--name" out of the list.
    bool flag(const std::string& name);
    // What is left after the options; UsageError for any remaining "--x".
    std::vector<std::string> positional() const;

private:
    std::vector<std::string> args_;
};

// The value of --age: a whole number of years from 0 to 120, else UsageError.
std::int64_t parseAge(const std::string& text);

} // namespace oravel::inspect
