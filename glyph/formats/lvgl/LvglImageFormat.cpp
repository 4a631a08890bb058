// SPDX-License-Identifier: MIT
// The lvgl format of pictures: LVGL's image descriptor (lv_image_dsc_t, LVGL 8's
// lv_img_dsc_t) as C source (LvglImage.h), both ways. It reduces a picture itself, in
// LVGL's colour formats; the font of the same name is another unit (LvglFormat.cpp).
#include "GlyphFormat.h"
#include "LvglImage.h"

#include <stdexcept>

namespace glyph {

namespace {

// Plugs LVGL's image descriptor into the program's picture formats. Writing turns the general
// PictureSettings into LvglImageSettings and passes them with the picture to writeLvglImage;
// reading parses the source and then renders it as LVGL would, so the picture returned holds the
// reduced colours. A caller that gives no version gets this one, both when colours are listed or
// tested and when a picture is written. The class holds no state, so one shared instance is
// enough.
constexpr int Newest = 9;

LvglImageSettings lvglSettings(const PictureSettings &settings)
{
    LvglImageSettings lvgl;
    lvgl.version = settings.version.value_or(Newest);
    // The format is asked only for the colours it takes.
    lvgl.color = lvglColorNamed(settings.color).value_or(LvglColor::Argb8888);
    lvgl.name = settings.name;
    lvgl.dither = settings.dither;
    // LVGL's converter blends on black.
    lvgl.background = settings.background.value_or(Black);
    return lvgl;
}

class LvglImageFormat : public GlyphFormat
{
public:
    std::string_view name() const override { return "lvgl"; }
    std::string_view summary() const override
    {
        return "LVGL's image descriptor (lv_image_dsc_t; LVGL 8's lv_img_dsc_t) as C source";
    }
    FormatFamily family() const override { return FormatFamily::Picture; }
    std::string_view defaultName() const override { return "picture"; }
    void checkName(std::string_view name) const override { checkLvglImageName(name); }
    void check(const Font &, const WriteSettings &) const override
    {
        // A logic_error marks a mistake in the calling program; bad user input is reported as
        // InputError instead.
        throw std::logic_error("the lvgl picture format writes no fonts");
    }
    void write(const Font &, const WriteSettings &, TextSink &) const override
    {
        throw std::logic_error("the lvgl picture format writes no fonts");
    }

    bool writesOwnPictures() const override { return true; }
    std::vector<std::string_view> pictureColors(std::optional<int> version) const override
    {
        std::vector<std::string_view> names;
        for (const LvglColor color : lvglColors(version.value_or(Newest)))
            names.push_back(lvglColorName(color));
        return names;
    }
    bool takesPictureColor(std::string_view color, std::optional<int> version) const override
    {
        // The name must be known and also belong to the version: rgb888 passes this first test but
        // is refused for version 8. The loop compares enum values, so the alias mono is taken as
        // i1, although pictureColors lists only i1.
        const std::optional<LvglColor> named = lvglColorNamed(color);
        if (!named)
            return false;
        for (const LvglColor c : lvglColors(version.value_or(Newest)))
            if (c == *named)
                return true;
        return false;
    }
    bool keepsTransparency(std::string_view color) const override
    {
        const std::optional<LvglColor> named = lvglColorNamed(color);
        return named && lvglKeepsAlpha(*named);
    }
    std::span<const int> libraryVersions() const override
    {
        // Static because the returned span only points at the array, which must outlive the call.
        static constexpr int Versions[] = { 8, 9 };
        return Versions;
    }
    void checkPictureSettings(const PictureSettings &settings) const override
    {
        checkLvglImageName(settings.name);
    }
    std::string writePicture(const ColorImage &image,
                             const PictureSettings &settings) const override
    {
        return writeLvglImage(image, lvglSettings(settings));
    }
    bool readsPictures() const override { return true; }
    ColorImage readPicture(std::string_view text) const override
    {
        // Only the pixels go on from here; the descriptor's name and version are dropped.
        return lvglShownImage(readLvglImage(text).data);
    }
};

} // namespace

const GlyphFormat &lvglImageFormat()
{
    // Built on the first call, which C++ makes thread-safe, and kept until the program ends, so
    // callers may hold the reference.
    static const LvglImageFormat format;
    return format;
}

} // namespace glyph
