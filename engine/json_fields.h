#pragma once

// Typed access to the keys of a decoded record map, shared by the record readers. Not part of the
// engine's interface.

#include "engine/record_enums.h"
#include "engine/record_json.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oravel::json_fields {

// "a string", "a number", ... for error messages.
std::string typeDescription(const Json& value);

// Adds `prefix` to the key path of an error thrown while reading a nested value.
[[noreturn]] void rethrowWithin(const std::string& prefix, const RecordReadError& error);

class FieldReader {
public:
    // Throws unless `json` is an object (a map).
    explicit FieldReader(const Json& json);

    // The value of the first key that holds something other than null; null when none does.
    const Json* first(std::initializer_list<std::string_view> keys,
                      std::string_view* foundKey = nullptr) const;

    double number(std::initializer_list<std::string_view> keys, double fallback) const;
    std::optional<double> optionalNumber(std::string_view key) const;
    std::string text(std::initializer_list<std::string_view> keys, std::string fallback) const;
    std::optional<std::string> optionalText(std::string_view key) const;
    bool boolean(std::initializer_list<std::string_view> keys, bool fallback) const;
    std::vector<std::string> textList(std::string_view key) const;

    template <typename E> E enumeration(std::string_view key, E fallback) const {
        const std::optional<std::string> name = optionalText(key);
        if (!name)
            return fallback;
        return parseValueName<E>(*name).value_or(fallback);
    }

    template <typename R> std::optional<R> record(std::string_view key) const {
        const Json* value = first({key});
        if (value == nullptr)
            return std::nullopt;
        try {
            return R::fromJson(*value);
        } catch (const RecordReadError& error) {
            rethrowWithin(std::string(key), error);
        }
    }

    template <typename R> std::vector<R> list(std::string_view key) const {
        std::vector<R> items;
        const Json* value = first({key});
        if (value == nullptr)
            return items;
        expectArray(key, *value);
        for (std::size_t i = 0; i < value->size(); ++i) {
            try {
                items.push_back(R::fromJson((*value)[i]));
            } catch (const RecordReadError& error) {
                rethrowWithin(std::string(key) + '[' + std::to_string(i) + ']', error);
            }
        }
        return items;
    }

private:
    static void expectArray(std::string_view key, const Json& value);

    const Json& json_;
};

} // namespace oravel::json_fields
