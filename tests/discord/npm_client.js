// An independent client, the npm package discord-rpc, signs in to the
// stand-in, sets an activity and clears it. Exits 0 when all of it worked.
const RPC = require('discord-rpc');

const client = new RPC.Client({ transport: 'ipc' });
const fail = (why) => {
  console.error(`npm client: ${why}`);
  process.exit(1);
};
setTimeout(() => fail('timed out'), 15000).unref();

client.on('ready', async () => {
  try {
    await client.setActivity({
      state: 'From npm',
      details: 'Independent client',
      startTimestamp: 1700000000,
      largeImageKey: 'abcd12345',
      instance: false,
    });
    await client.clearActivity();
    console.log(`signed in as ${client.user.username}`);
    await client.destroy();
    process.exit(0);
  } catch (error) {
    fail(error.message);
  }
});

client.login({ clientId: '1234567890' }).catch((error) => fail(error.message));
