// The kept font matches: a match comes back from the file only while
// nothing it rests on has changed, and match_face takes it from there
// without asking fontconfig.
//
// Each case runs in a private fontconfig (its own configuration file, an
// include directory, a font directory holding one DejaVu face) and a
// private cache directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "font_face.h"
#include "font_match_cache.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

LOGFONTW request(const wchar_t* face) {
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return lf;
}

class KeptMatches : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/hopmeter-match-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        root_ = dir;
        etc_ = root_ / "etc";
        fs::create_directories(root_ / "fonts");
        fs::create_directories(etc_ / "conf.d");
        fs::create_directories(root_ / "home");
        fs::copy_file(kFace, root_ / "fonts" / "face.ttf");
        write_file(etc_ / "fonts.conf",
                   "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
                   "\"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n<dir>" +
                       (root_ / "fonts").string() + "</dir>\n<cachedir>" +
                       (root_ / "fc-cache").string() + "</cachedir>\n" + optional(etc_ / "conf.d") +
                       optional(etc_ / "local.conf") + "</fontconfig>\n");
        setenv("FONTCONFIG_FILE", (etc_ / "fonts.conf").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "home").c_str(), 1);
        path_ = w32x::match_cache_path();
        // Stamped well in the past: a change made in the same clock tick as
        // the set-up would otherwise keep the stamps as they were.
        const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const fs::path& p : {root_ / "fonts" / "face.ttf", root_ / "fonts", etc_ / "conf.d",
                                  etc_ / "fonts.conf", etc_, root_ / "home"})
            fs::last_write_time(p, past);
    }
    static std::string optional(const fs::path& p) {
        return "<include ignore_missing=\"yes\">" + p.string() + "</include>\n";
    }
    void TearDown() override { fs::remove_all(root_); }

    w32x::FaceMatch face() const {
        w32x::FaceMatch m;
        m.file = (root_ / "fonts" / "face.ttf").string();
        m.family = "DejaVu Sans Mono";
        m.index = 0;
        m.bold = true;
        return m;
    }

    fs::path root_;
    fs::path etc_;  // the configuration
    std::string path_;
};

TEST_F(KeptMatches, ComeBackAsRecordedUnderTheirOwnKey) {
    ASSERT_EQ(path_, (root_ / "cache" / "hopmeter" / "font-match").string());
    const std::string key = w32x::match_key(request(L"Consolas"));
    w32x::record_match(path_, key, face());
    w32x::FaceMatch got;
    ASSERT_TRUE(w32x::cached_match(path_, key, got));
    EXPECT_EQ(got.file, face().file);
    EXPECT_EQ(got.family, "DejaVu Sans Mono");
    EXPECT_EQ(got.index, 0);
    EXPECT_TRUE(got.bold);
    EXPECT_FALSE(got.slanted);
    EXPECT_FALSE(w32x::cached_match(path_, w32x::match_key(request(L"Tahoma")), got));
    LOGFONTW italic = request(L"Consolas");
    italic.lfItalic = 1;
    EXPECT_FALSE(w32x::cached_match(path_, w32x::match_key(italic), got));
}

// What the match rests on changes after it was recorded: the file no
// longer answers.
TEST_F(KeptMatches, GoStaleWhenWhatTheyRestOnChanges) {
    struct Change {
        const char* what;
        std::function<void(const fs::path&, const std::string&)> make;
    };
    const Change changes[] = {
        {"the configuration file is edited",
         [](const fs::path& r, const std::string&) {
             std::ofstream(r / "etc" / "fonts.conf", std::ios::app) << "<!-- edited -->\n";
         }},
        {"a file appears in an included directory",
         [](const fs::path& r, const std::string&) {
             write_file(r / "etc" / "conf.d" / "99-new.conf", "<fontconfig/>\n");
         }},
        {"the user's configuration appears",
         [](const fs::path& r, const std::string&) {
             fs::create_directories(r / "home" / "fontconfig");
             write_file(r / "home" / "fontconfig" / "fonts.conf", "<fontconfig/>\n");
         }},
        {"an optional file beside the configuration appears",
         [](const fs::path& r, const std::string&) {
             write_file(r / "etc" / "local.conf", "<fontconfig/>\n");
         }},
        {"a font is added",
         [](const fs::path& r, const std::string&) {
             fs::copy_file(kFace, r / "fonts" / "second.ttf");
         }},
        {"the face's file goes",
         [](const fs::path& r, const std::string&) { fs::remove(r / "fonts" / "face.ttf"); }},
        {"the locale changes",
         [](const fs::path&, const std::string&) { setenv("LANG", "de_DE.UTF-8", 1); }},
        {"the file is cut short",
         [](const fs::path&, const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"the file holds something else",
         [](const fs::path&, const std::string& p) {
             write_file(p, "hopmeter-font-match 1\nnonsense\n");
         }},
    };
    const std::string key = w32x::match_key(request(L"Consolas"));
    const char* lang = std::getenv("LANG");
    const std::string saved_lang = lang ? lang : "";
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        fs::remove(path_);
        w32x::record_match(path_, key, face());
        w32x::FaceMatch got;
        ASSERT_TRUE(w32x::cached_match(path_, key, got));
        c.make(root_, path_);
        EXPECT_FALSE(w32x::cached_match(path_, key, got));
        if (lang)
            setenv("LANG", saved_lang.c_str(), 1);
        else
            unsetenv("LANG");
        if (!fs::exists(root_ / "fonts" / "face.ttf"))
            fs::copy_file(kFace, root_ / "fonts" / "face.ttf");
    }
}

// A recorded match is what match_face answers, without fontconfig; once
// the configuration changes, fontconfig answers again.
TEST_F(KeptMatches, AreWhatMatchFaceAnswers) {
    const LOGFONTW lf = request(L"Consolas");
    w32x::FaceMatch kept = face();
    kept.family = "A Family Only The File Knows";
    w32x::record_match(path_, w32x::match_key(lf), kept);
    w32x::FaceMatch got;
    {
        auto lock = w32x::text_lock();
        ASSERT_TRUE(w32x::match_face(lf, got));
    }
    EXPECT_EQ(got.family, kept.family);

    std::ofstream(etc_ / "fonts.conf", std::ios::app) << "<!-- edited -->\n";
    {
        auto lock = w32x::text_lock();
        ASSERT_TRUE(w32x::match_face(lf, got));
    }
    EXPECT_EQ(got.family, "DejaVu Sans Mono");
    EXPECT_EQ(got.file, face().file);
    w32x::FaceMatch again;
    ASSERT_TRUE(w32x::cached_match(path_, w32x::match_key(lf), again));
    EXPECT_EQ(again.family, "DejaVu Sans Mono") << "the new match replaces the stale one";
}

}  // namespace
