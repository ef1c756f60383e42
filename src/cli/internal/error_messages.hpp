// The messages of the errors the matcher finds. Tokens appear as typed, in
// command-line order; the caller makes the message valid UTF-8.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/internal/descriptors.hpp"

namespace cli::error_message {

std::string unexpected(std::string_view token);

std::string unrecognized_subcommand(std::string_view name);

// A word after `help` that names no subcommand.
std::string unrecognized_help_topic(std::string_view word);

std::string flag_with_value(const grammar::ArgumentDecl& flag);

std::string given_twice(std::string_view form);

std::string missing_value(const grammar::ArgumentDecl& option);

std::string invalid_value(const grammar::ArgumentDecl& decl, std::string_view value,
                          std::string_view problem);

std::string excludes(std::string_view first, std::string_view second);

// "ID is required", "GEN and SESSION_NAME are required".
std::string missing_required(std::span<const std::string> names);

}  // namespace cli::error_message
