/*
 * Derives the rookery path from the data home; without one, the error names the variables to set.
 */
#include "rook/data_home.hpp"

#include "rook/perch.hpp"

namespace rook {

Result<std::filesystem::path> rookery_of(const Environment& environment) {
    if (!environment.data_home) {
        return Error{"no data home: set BIX_HOME, HOME or USERPROFILE"};
    }
    return rookery_path(*environment.data_home);
}

}  // namespace rook
