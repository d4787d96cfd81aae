# DOS.BAT of the demo board: the SysOp's shell, reached from the SYSTEM
# menu's DOS command by the SysOp calling in (after SYSOP_DOS_PASSWORD=,
# which the demo leaves unset, so the command stays closed). EXIT returns.
exec /bin/sh -i
