#!/usr/bin/python3
"""A notification server for tests: owns org.freedesktop.Notifications on the session bus,
writes each call it gets to LOG, one line each, and emits ActionInvoked when a test asks
through its extra method Invoke(id, key, token), after ActivationToken with the token when
one is given, as a server on Wayland does. Prints "ready" once it owns the name.

    fake_notification_server.py LOG

Log lines: "Notify <id> <replaces_id> <urgency> <summary> | <body> | <action keys>",
"CloseNotification <id>".
"""
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.tockwell.TestNotifications">
    <method name="Invoke">
      <arg type="u" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
    </method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"
DISMISSED_BY_USER = 2

log = open(sys.argv[1], "a", buffering=1)
next_id = 1


def call(connection, sender, path, interface, method, args, invocation):
    global next_id
    if method == "Notify":
        _, replaces, _, summary, body, actions, hints, _ = args.unpack()
        notification = replaces or next_id
        if not replaces:
            next_id += 1
        keys = ",".join(actions[0::2])
        log.write(f"Notify {notification} {replaces} {hints.get('urgency', 1)} "
                  f"{summary} | {body} | {keys}\n")
        invocation.return_value(GLib.Variant("(u)", (notification,)))
    elif method == "CloseNotification":
        log.write(f"CloseNotification {args[0]}\n")
        connection.emit_signal(None, PATH, INTERFACE, "NotificationClosed",
                               GLib.Variant("(uu)", (args[0], 3)))
        invocation.return_value(None)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "tockwell", "1", "1.2")))
    elif method == "Invoke":
        notification, key, token = args.unpack()
        if token:
            connection.emit_signal(None, PATH, INTERFACE, "ActivationToken",
                                   GLib.Variant("(us)", (notification, token)))
        connection.emit_signal(None, PATH, INTERFACE, "ActionInvoked",
                               GLib.Variant("(us)", (notification, key)))
        # As servers do: the bubble goes away once its button is used.
        connection.emit_signal(None, PATH, INTERFACE, "NotificationClosed",
                               GLib.Variant("(uu)", (notification, DISMISSED_BY_USER)))
        invocation.return_value(None)


def acquired(connection, name):
    print("ready", flush=True)


def bus_ready(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for interface in node.interfaces:
        connection.register_object(PATH, interface, call, None, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.DO_NOT_QUEUE, bus_ready, acquired,
                 lambda connection, name: loop.quit())
loop.run()
