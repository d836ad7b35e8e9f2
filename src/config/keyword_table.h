// The keyword table shared by the main configuration reader, the routing
// configuration reader and the command-line routing command. The order
// matters: the matcher takes the first word that prefixes a line, so no
// word may be a prefix of a later one.
#pragma once

#include <string_view>

namespace ek {

enum ConfigKeyword : int {
  kKwDoNotDisturb,
  kKwSysop,
  kKwDefinePacker,
  kKwPack,
  kKwZooUnpack,
  kKwZipUnpack,
  kKwArcUnpack,
  kKwLharcUnpack,
  kKwPassword,
  kKwPrimaryZone,
  kKwCheckZones,
  kKwAddress,
  kKwAka,
  kKwAddToSeen,
  kKwBossNode,
  kKwPointNetwork,
  kKwNoPrivateEchomail,
  kKwNetmailPrivateEchomail,
  kKwKillForwardedFiles,
  kKwNetmail,
  kKwBadMsgs,
  kKwFlags,
  kKwNetfile,
  kKwAreasfile,
  kKwOutbound,
  kKwStatusLog,
  kKwOldArcmailExt,
  kKwRoutingConfigFile,
  kKwNoForward,
  kKwDupes,
  kKwSaveDupes,
  kKwNoNetDupes,
  kKwNoContent,
  kKwNoNetToss,
  kKwSaveForwardedMail,
  kKwSaveMappedMail,
  kKwEchoTossLog,
  kKwOpusDate,
  kKwConferenceMerge,
  kKwStripCrash,
  kKwNetSent,
  kKwSecure,
  kKwPktForward,
  kKwMaxMsgs,
  kKwZonegate,
  kKwTinySeenby,
  kKwReaddress,
  kKwCleanOutbound,
  kKwUseFlags,
  kKwNormalizeZone,
  kKwRoutethru,
  kKwSwap,
  kKwBuffersize,
  kKwArjUnpack,
  kKwLhaUnpack,
  kKwKillCompressedMail,
  kKwHideArea,
  kKwHideSeenby,
  kKwDupeHistoryFile,
  kKwCompressedMailMaxBytes,
  kKwNewArchiveExt,
  kKwCpd,
  kKwLogPaths,
  // Routing commands: refused in the main configuration file.
  kKwHostroute,
  kKwChange,
  kKwSend,
  kKwRoute,
  kKwLeave,
  kKwUnleave,
  kKwPoll,
  kKwAttach,
  kKwUpdate,
  kKwGet,
  kKwDos,
  kKwNetmailScan,
  kKeywordCount
};

inline constexpr std::string_view kConfigKeywords[kKeywordCount] = {
    "do_not_disturb", "sysop", "define_packer", "pack", "zoo_unpack", "zip_unpack",
    "arc_unpack", "lharc_unpack", "password", "primary_zone", "check_zones", "address", "aka",
    "add_to_seen", "boss_node", "point_network", "no_private_echomail",
    "netmail_private_echomail", "kill_forwarded_files", "netmail", "bad_msgs", "flags",
    "netfile", "areasfile", "outbound", "status_log", "old_arcmail_ext", "routing_config_file",
    "no_forward", "dupes", "save_dupes", "no_net_dupes", "no_content", "no_net_toss",
    "save_forwarded_mail", "save_mapped_mail", "echo_toss_log", "opus_date",
    "conference_merge", "strip_crash", "net_sent", "secure", "pkt_forward", "max_msgs",
    "zonegate", "tiny_seenby", "readdress", "clean_outbound", "use_flags", "normalize_zone",
    "routethru", "swap", "buffersize", "arj_unpack", "lha_unpack", "kill_compressed_mail",
    "hide_area", "hide_seenby", "dupe_history_file", "compressed_mail_max_bytes",
    "new_archive_ext", "cpd", "log_paths", "hostroute", "change", "send", "route", "leave",
    "unleave", "poll", "attach", "update", "get", "dos", "netmail_scan"};

// The main configuration reader searches the words up to change.
constexpr int kMainConfigKeywordCount = kKwChange + 1;
// The routing readers search the twelve routing verbs from hostroute on.
constexpr int kFirstRoutingVerb = kKwHostroute;
constexpr int kRoutingVerbCount = kKeywordCount - kKwHostroute;

}  // namespace ek
