// SPDX-License-Identifier: MIT
#pragma once

#include "BitmapLayout.h"
#include "CommandLine.h"
#include "GlyphFormat.h"

#include <memory>

namespace rastercode {

// The subcommands, each in the file of its kind.
std::unique_ptr<Subcommand> encodeCommand(); // MatrixCommands.cpp
std::unique_ptr<Subcommand> decodeCommand();
std::unique_ptr<Subcommand> symbolEncodeCommand(); // SymbolCommands.cpp
std::unique_ptr<Subcommand> symbolDecodeCommand();
std::unique_ptr<Subcommand> fontEncodeCommand(); // FontCommands.cpp
std::unique_ptr<Subcommand> fontDecodeCommand();
std::unique_ptr<Subcommand> fontInfoCommand();
std::unique_ptr<Subcommand> fontRenderCommand();
std::unique_ptr<Subcommand> imageEncodeCommand(); // ImageCommands.cpp
std::unique_ptr<Subcommand> imageDecodeCommand();

// The packing mode of --mode, checked against the modes 0..4; a mode outside them is
// named in English, then with the very text the window shows for it.
int packingMode(const TextOption &mode);

// The bitmap layout of --layout, or a UsageError naming the layouts.
BitmapLayout bitmapLayoutOf(const TextOption &option);

// The bank format of --format; nullptr when it is not given.
const GlyphFormat *bankFormatOf(const TextOption &option);

} // namespace rastercode
