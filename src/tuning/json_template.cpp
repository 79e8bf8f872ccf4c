/*
 * Defines the global JSON text that convertPISP parses for its template blocks.
 */
#include "ovelin_tessaly.hpp"

std::string json_template;
