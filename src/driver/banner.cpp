/*
 * Builds the texts that introduce the program: the version text, the banner made from it and the
 * usage help. The functions only return strings; printing is left to the caller.
 */
#include "driver/banner.h"

#include "log/log.h"

namespace ek {

// The minor version is padded to two digits, so minor 5 of version 1 would read "v1.05".
std::string MakeVersionText() { return Format("%s  v%d.%02d", kProgramName, kVersionMajor, kVersionMinor); }

std::string BannerText(const std::string& versionText) {
  // The two line feeds end the banner line and leave one blank line below it.
  return Format("%s   EchoMail Processor.", versionText.c_str()) + "\n\n";
}

const std::string& UsageText() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The adjacent literals join into one string, so each line needs its own line feed.
  static const std::string text =
      "Usage: EK <[TOSS] [SCAN] [PACK] [LINK] [UNPACK] [-c<CfgFile>]\n"
      "           [-a<AreasFile>] [-f<EchoTossLog>] [-h<#>] [-o] [-z] [-s<schedule>]\n"
      "           [-n] [-q] [-b]\n\n"
      "   TOSS .................... Toss mail (two pass mode).\n"
      "   SCAN .................... Scan mail (two pass mode).\n"
      "   PACK .................... Do routing and net mail packing.\n"
      "   LINK .................... Link reply chains.\n"
      "   UNPACK .................. Unarchive compressed mail and exit.\n"
      "   -c<ConfigFile> .......... Configuration file, default is 'EK.Cfg'.\n"
      "   -a<AreasFile> ........... EchoMail control file, default is 'Areas.Bbs'.\n"
      "   -f<TossLog> ............. In SCAN or LINK mode, only process these areas.\n"
      "   -b ...................... Only toss .PKT files, never ARCmail bundles.\n"
      "   -h<#> ................... Use high water mark '#', default is 1.\n"
      "   -k ...................... Delete non-configured routed echomail.\n"
      "   -n ...................... Message forwarding override.\n"
      "   -o ...................... Override secure mode.\n"
      "   -q ...................... Operate in \"Quiet\" mode (much faster).\n"
      "   -s<schedule_tag> ........ Schedule tag to execute (only when PACKing).\n"
      "   -z ...................... Only scan non-passthrough areas.\n";
  return text;
}

}  // namespace ek
