#!/usr/bin/python3
"""A screen saver for tests: owns org.freedesktop.ScreenSaver on the session bus and keeps the
inhibitions it granted. Prints "ready" once it owns the name.

    fake_screen_saver.py

The extra interface org.tockwell.TestScreenSaver answers Calls(), the Inhibit and UnInhibit
calls that the asking connection made, oldest first, as (method, parameters); AllCalls(),
everyone's, as (sender, method, parameters), for a test that drives another process; and
Inhibitions(), those granted and not released, as (cookie, application, reason).
"""
from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="UnInhibit"><arg type="u" direction="in"/></method>
  </interface>
  <interface name="org.tockwell.TestScreenSaver">
    <method name="Calls"><arg type="a(sv)" direction="out"/></method>
    <method name="AllCalls"><arg type="a(ssv)" direction="out"/></method>
    <method name="Inhibitions"><arg type="a(uss)" direction="out"/></method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/ScreenSaver"

calls = []  # (sender, method, parameters)
inhibitions = {}  # cookie -> (application, reason)
next_cookie = 1


def call(connection, sender, path, interface, method, args, invocation):
    global next_cookie
    if interface == "org.freedesktop.ScreenSaver":
        calls.append((sender, method, args))
    if method == "Inhibit":
        cookie = next_cookie
        next_cookie += 1
        inhibitions[cookie] = tuple(args.unpack())
        invocation.return_value(GLib.Variant("(u)", (cookie,)))
    elif method == "UnInhibit":
        if inhibitions.pop(args[0], None) is None:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.InvalidArgs",
                                         f"no inhibition with cookie {args[0]}")
        else:
            invocation.return_value(None)
    elif method == "Calls":
        mine = [(method, parameters) for who, method, parameters in calls if who == sender]
        invocation.return_value(GLib.Variant("(a(sv))", (mine,)))
    elif method == "AllCalls":
        every = [(who, method, parameters) for who, method, parameters in calls]
        invocation.return_value(GLib.Variant("(a(ssv))", (every,)))
    elif method == "Inhibitions":
        granted = [(cookie, application, reason)
                   for cookie, (application, reason) in sorted(inhibitions.items())]
        invocation.return_value(GLib.Variant("(a(uss))", (granted,)))


def bus_ready(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    for interface in node.interfaces:
        connection.register_object(PATH, interface, call, None, None)


def acquired(connection, name):
    print("ready", flush=True)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.ScreenSaver",
                 Gio.BusNameOwnerFlags.DO_NOT_QUEUE, bus_ready, acquired,
                 lambda connection, name: loop.quit())
loop.run()
