#!/usr/bin/env bash
# Writes the inbound packets of the sample node (examples/node/Inbound) with
# ek_mkpkt. Usage: tools/sample_packets.sh [build-directory]
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build}
cmake --build "$build" --target ek_mkpkt >/dev/null
mkpkt=$build/ek_mkpkt
inbound=$repo/examples/node/Inbound

# From 2:250/20: two NET_DEV messages, one for SYSOPS and a netmail for the sysop.
"$mkpkt" -from 2:250/20 -to 2:250/10 -password linkone \
  -date "14 Mar 24  09:15:00" \
  -echo NET_DEV "Packet tosser notes" "Packets are read in pieces of 17280 bytes.\nA message cut at the end of a piece is read again." \
  -date "14 Mar 24  09:20:30" \
  -echo NET_DEV "Re: Packet tosser notes" "And one that does not fit goes to the bad messages." \
  -date "14 Mar 24  10:02:12" \
  -echo SYSOPS "Hub schedule" "The hub polls every hour on the hour." \
  -date "14 Mar 24  10:05:00" \
  -net 250/10 "Welcome" "\\x01MSGID: 2:250/20 65f2c1a0\nHello Sample Sysop,\n\nyour link is set up.\n" \
  "$inbound/00000014.PKT"

# From 2:250/30: the second NET_DEV message again (a duplicate), a message for
# the passthrough area and a netmail in transit for 2:250/99.
"$mkpkt" -from 2:250/30 -to 2:250/10 -password linktwo \
  -date "14 Mar 24  09:20:30" \
  -echo NET_DEV "Re: Packet tosser notes" "And one that does not fit goes to the bad messages." \
  -date "14 Mar 24  11:30:45" \
  -echo PASS_THRU "Passing by" "This area is not stored here." \
  -date "14 Mar 24  11:31:00" \
  -net 250/99 "Routed" "For a node behind this one.\n" \
  "$inbound/0000001E.PKT"

# An ARCmail bundle from 2:250/20 (name: net and node difference to 2:250/10
# in hex, Sunday's letters): a zip archive holding one more packet.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$mkpkt" -from 2:250/20 -to 2:250/10 -password linkone \
  -date "14 Mar 24  12:00:00" \
  -echo SYSOPS "Bundled" "This message came in a zip bundle." \
  "$work/0000BEEF.PKT"
rm -f "$inbound/0000000A.SU0"
(cd "$work" && zip -q -X "$inbound/0000000A.SU0" 0000BEEF.PKT)

# Packets and bundles are tossed oldest first.
touch -d "2024-03-14 10:10:00" "$inbound/00000014.PKT"
touch -d "2024-03-14 11:35:00" "$inbound/0000001E.PKT"
touch -d "2024-03-14 12:05:00" "$inbound/0000000A.SU0"
