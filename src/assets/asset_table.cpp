#include "assets/asset_table.hpp"
