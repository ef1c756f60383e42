/*
 * Writes a subcommand's row with CLI11's column helper, padding the name to the formatter's column
 * width.
 */
#include "cli/help_formatter.hpp"

#include <sstream>

namespace cli {

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
    std::stringstream out;
    CLI::detail::format_help(out, sub->get_name(), sub->get_description(), column_width_);
    return out.str();
}

}  // namespace cli
