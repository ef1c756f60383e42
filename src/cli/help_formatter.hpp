// Help layout for the `rook` definition: CLI11's own, except that a
// subcommand is listed under its name alone, so hidden aliases stay hidden.
#pragma once

#include <CLI/App.hpp>
#include <CLI/Formatter.hpp>

namespace cli {

class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_subcommand(const CLI::App* sub) const override;
};

}  // namespace cli
