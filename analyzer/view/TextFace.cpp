#include "analyzer/view/TextFace.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace ruva::analyzer::view {

namespace {

// The few entry points used, looked up once. The types come from the header
// so that a mismatch fails to compile rather than at run time.
struct TCairo {
  decltype(&cairo_image_surface_create) imageSurfaceCreate = nullptr;
  decltype(&cairo_image_surface_create_for_data) imageSurfaceForData = nullptr;
  decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
  decltype(&cairo_surface_flush) surfaceFlush = nullptr;
  decltype(&cairo_surface_mark_dirty) surfaceMarkDirty = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  decltype(&cairo_select_font_face) selectFontFace = nullptr;
  decltype(&cairo_set_font_size) setFontSize = nullptr;
  decltype(&cairo_font_options_create) fontOptionsCreate = nullptr;
  decltype(&cairo_font_options_set_antialias) fontOptionsSetAntialias = nullptr;
  decltype(&cairo_font_options_set_hint_metrics) fontOptionsSetHintMetrics = nullptr;
  decltype(&cairo_font_options_destroy) fontOptionsDestroy = nullptr;
  decltype(&cairo_set_font_options) setFontOptions = nullptr;
  decltype(&cairo_text_extents) textExtents = nullptr;
  decltype(&cairo_set_source_rgb) setSourceRgb = nullptr;
  decltype(&cairo_move_to) moveTo = nullptr;
  decltype(&cairo_show_text) showText = nullptr;
  decltype(&cairo_set_font_face) setFontFace = nullptr;
  bool ok = false;
  // DejaVu Sans straight from its file, through FreeType: asking fontconfig
  // for the family costs a program that draws one picture more than the
  // drawing. Null where the file or a library is missing: then by name.
  cairo_font_face_t* face = nullptr;

  // A context on a small surface of its own, for measuring.
  cairo_surface_t* scratchSurface = nullptr;
  cairo_t* scratch = nullptr;
  // The context on the buffer drawn last; a buffer is drawn many times.
  std::uint32_t* bits = nullptr;
  int width = 0, height = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* context = nullptr;
  std::unordered_map<std::string, int> widths;  // px and text -> advance

  template <class F>
  bool Find(void* lib, F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    return f != nullptr;
  }

  TCairo() {
    void* lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    ok = Find(lib, imageSurfaceCreate, "cairo_image_surface_create") &&
         Find(lib, imageSurfaceForData, "cairo_image_surface_create_for_data") &&
         Find(lib, surfaceDestroy, "cairo_surface_destroy") &&
         Find(lib, surfaceFlush, "cairo_surface_flush") &&
         Find(lib, surfaceMarkDirty, "cairo_surface_mark_dirty") &&
         Find(lib, create, "cairo_create") && Find(lib, destroy, "cairo_destroy") &&
         Find(lib, selectFontFace, "cairo_select_font_face") &&
         Find(lib, setFontSize, "cairo_set_font_size") &&
         Find(lib, fontOptionsCreate, "cairo_font_options_create") &&
         Find(lib, fontOptionsSetAntialias, "cairo_font_options_set_antialias") &&
         Find(lib, fontOptionsSetHintMetrics, "cairo_font_options_set_hint_metrics") &&
         Find(lib, fontOptionsDestroy, "cairo_font_options_destroy") &&
         Find(lib, setFontOptions, "cairo_set_font_options") &&
         Find(lib, textExtents, "cairo_text_extents") &&
         Find(lib, setSourceRgb, "cairo_set_source_rgb") && Find(lib, moveTo, "cairo_move_to") &&
         Find(lib, showText, "cairo_show_text");
    if (!ok) return;
    face = FileFace(lib);
    scratchSurface = imageSurfaceCreate(CAIRO_FORMAT_RGB24, 1, 1);
    scratch = Prepared(create(scratchSurface));
  }

  cairo_font_face_t* FileFace(void* cairoLib) {
    static constexpr const char* kFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    decltype(&cairo_ft_font_face_create_for_ft_face) forFace = nullptr;
    if (!Find(cairoLib, forFace, "cairo_ft_font_face_create_for_ft_face") ||
        !Find(cairoLib, setFontFace, "cairo_set_font_face"))
      return nullptr;
    void* ft = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    decltype(&FT_Init_FreeType) init = nullptr;
    decltype(&FT_New_Face) newFace = nullptr;
    if (!ft || !Find(ft, init, "FT_Init_FreeType") || !Find(ft, newFace, "FT_New_Face"))
      return nullptr;
    FT_Library library = nullptr;
    if (init(&library) != 0) return nullptr;
    for (const char* file : kFiles) {
      FT_Face ftFace = nullptr;
      // Kept for the life of the process, as the face made of it.
      if (newFace(library, file, 0, &ftFace) == 0) return forFace(ftFace, 0);
    }
    return nullptr;
  }

  // Grey-level anti-aliasing (no colour fringes on a picture) and metrics
  // that do not depend on the size's hinting, so widths scale evenly.
  cairo_t* Prepared(cairo_t* cr) {
    if (face)
      setFontFace(cr, face);
    else
      selectFontFace(cr, kTextFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* options = fontOptionsCreate();
    fontOptionsSetAntialias(options, CAIRO_ANTIALIAS_GRAY);
    fontOptionsSetHintMetrics(options, CAIRO_HINT_METRICS_OFF);
    setFontOptions(cr, options);
    fontOptionsDestroy(options);
    return cr;
  }

  cairo_t* On(std::uint32_t* b, int w, int h) {
    if (context && (b != bits || w != width || h != height)) {
      destroy(context);
      surfaceDestroy(surface);
      context = nullptr;
    }
    if (!context) {
      surface =
          imageSurfaceForData(reinterpret_cast<unsigned char*>(b), CAIRO_FORMAT_RGB24, w, h, w * 4);
      context = Prepared(create(surface));
      bits = b;
      width = w;
      height = h;
    }
    // The canvas wrote the buffer since the last text.
    surfaceMarkDirty(surface);
    return context;
  }
};

TCairo& Cairo() {
  static TCairo cairo;
  return cairo;
}

std::string Nul(std::string_view text) { return std::string(text); }

}  // namespace

bool TextFaceAvailable() { return Cairo().ok; }

int TextFaceWidth(std::string_view text, double px) {
  TCairo& c = Cairo();
  if (!c.ok || text.empty()) return 0;
  std::string key = std::to_string(std::lround(px * 64)) + '\n';
  key.append(text);
  if (const auto it = c.widths.find(key); it != c.widths.end()) return it->second;
  c.setFontSize(c.scratch, px);
  cairo_text_extents_t e;
  const std::string z = Nul(text);
  c.textExtents(c.scratch, z.c_str(), &e);
  const int w = static_cast<int>(std::ceil(e.x_advance - 1e-6));
  if (c.widths.size() > 20000) c.widths.clear();
  c.widths.emplace(std::move(key), w);
  return w;
}

void TextFaceDraw(std::uint32_t* bits, int width, int height, double x, double baseline,
                  std::string_view text, double px, TRgb color) {
  TCairo& c = Cairo();
  if (!c.ok || text.empty() || width <= 0 || height <= 0) return;
  cairo_t* cr = c.On(bits, width, height);
  c.setFontSize(cr, px);
  c.setSourceRgb(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0);
  c.moveTo(cr, x, baseline);
  const std::string z = Nul(text);
  c.showText(cr, z.c_str());
  c.surfaceFlush(c.surface);
  // RGB24 leaves the top byte undefined; the canvas keeps it 0xFF.
  const int x0 = std::clamp(static_cast<int>(x) - 2, 0, width);
  const int x1 = std::clamp(static_cast<int>(x + TextFaceWidth(text, px)) + 3, 0, width);
  const int y0 = std::clamp(static_cast<int>(baseline - px * 1.1) - 1, 0, height);
  const int y1 = std::clamp(static_cast<int>(baseline + px * 0.4) + 2, 0, height);
  for (int y = y0; y < y1; ++y)
    for (std::uint32_t *p = bits + static_cast<std::size_t>(y) * width + x0,
                       *e = bits + static_cast<std::size_t>(y) * width + x1;
         p < e; ++p)
      *p |= 0xFF000000u;
}

}  // namespace ruva::analyzer::view
