/*
 * Maps a language code and the running edition to a pair of file paths. Each case picks a language
 * file, some after asking the edition flags in a fixed order, and make() turns the two C strings
 * into the result. Nothing here checks that the files exist.
 */
#include "LanguageChoice.h"

#include "KVConfig.h"

namespace {

// A null argument leaves its path empty, the sign for no file.
LanguageChoice make(const char *file, const char *qm)
{
    LanguageChoice c;
    if (file)
        c.languageFile = QString::fromLatin1(file);
    if (qm)
        c.translationFile = QString::fromLatin1(qm);
    return c;
}

} // namespace

LanguageChoice LanguageChoice::forCode(unsigned code, const KVConfig &cfg)
{
    // The code is a single bit; within a language the first matching edition wins.
    switch (code) {
    case 1:
        return make(cfg.isWendrel() ? "/Language/ENU_WENX.xml" : "/Language/ENU.xml", nullptr);
    case 2:
        return make("/Language/CHS.xml", "/qt_zh_CN.qm");
    case 4: {
        // Stays null when none of the four editions matches: the language file is then empty while
        // /qt_ru.qm is still given.
        const char *file = nullptr;
        if (cfg.isFellspar())
            file = "/Language/RUS_Fellspar.xml";
        else if (cfg.isJorn())
            file = "/Language/RUS_JORN.xml";
        else if (cfg.isKostrel())
            file = "/Language/RUS_KOSTREL.xml";
        else if (cfg.isPirn())
            file = "/Language/RUS_PIRN.xml";
        return make(file, "/qt_ru.qm");
    }
    case 8: {
        // Here too there is no general fallback; an edition outside these three gets only
        // /qt_de.qm.
        const char *file = nullptr;
        if (cfg.isHavisk())
            file = "/Language/GER_HAVISK.xml";
        else if (cfg.isCordelin())
            file = "/Language/GER_CDELIN.xml";
        else if (cfg.isGeneric())
            file = "/Language/GER_NORMAL.xml";
        return make(file, "/qt_de.qm");
    }
    // Shares the Qt translation of code 4.
    case 16:
        return make("/Language/UKR.xml", "/qt_ru.qm");
    case 32:
        if (cfg.isHavisk())
            return make("/Language/ITA_HAVISK.xml", "/qt_lt.qm");
        if (cfg.isCordelin())
            return make("/Language/ITA_CDELIN.xml", "/qt_lt.qm");
        return make("/Language/ITA.xml", "/qt_lt.qm");
    case 64:
        return make("/Language/GRK.xml", "/qt_lt.qm");
    case 128:
        return make("/Language/PLK.xml", "/qt_pl.qm");
    case 256: {
        // Starts with the general file, so an edition without one of its own still gets a
        // language. The Havisk branch names the same file but matters for the order: with both the
        // Havisk and Cordelin flags set, FRE.xml wins.
        const char *file = "/Language/FRE.xml";
        if (cfg.isGarvath())
            file = "/Language/FRE_GARVATH.xml";
        else if (cfg.isHavisk())
            file = "/Language/FRE.xml";
        else if (cfg.isZdravin())
            file = "/Language/FRE_ZDRAVIN.xml";
        else if (cfg.isHesparo())
            file = "/Language/FRE_HESPARO.xml";
        else if (cfg.isCordelin())
            file = "/Language/FRE_CDELIN.xml";
        return make(file, "/qt_fr.qm");
    }
    case 512:
        return make(cfg.isCordelin() ? "/Language/SPA_CDELIN.xml" : "/Language/SPA.xml",
                    "/qt_sp.qm");
    case 1024: {
        const char *file = "/Language/POL.xml";
        if (cfg.isSendra())
            file = "/Language/POL_SENDRA.xml";
        else if (cfg.isMarquell())
            file = "/Language/POL_OSKA.xml";
        else if (cfg.isWyrrin())
            file = "/Language/POL_WYRRIN.xml";
        return make(file, "/qt_plo.qm");
    }
    case 2048: {
        const char *file = "/Language/KOREA.xml";
        if (cfg.isTyvoll())
            file = "/Language/KOREA_TYVOLL.xml";
        else if (cfg.isFalvenor())
            file = "/Language/KOREA_FALVENOR.xml";
        return make(file, "/qt_ko.qm");
    }
    case 4096:
        return make("/Language/TURKEY.xml", nullptr);
    case 8192:
        return make("/Language/PTB_CDELIN.xml", nullptr);
    case 16384:
        return make("/Language/PURTUGAL_CDELIN.xml", nullptr);
    case 32768:
        return make("/Language/HLD_CDELIN.xml", nullptr);
    // Zero, unlisted bits and combined codes end here: 3 (1 + 2) matches no case and gives
    // /Language/ENU.xml, whatever the edition.
    default:
        return make("/Language/ENU.xml", nullptr);
    }
}
